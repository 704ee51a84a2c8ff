#pragma once
// The keyword search of the home page: 29 dictionary entries (an action and its keywords), looked
// through from a start index; the first entry whose keyword list holds the text and whose action
// has a button on the page is the match. Widget-free: the page gives the arrangement and the
// captions of the actions.
#include <QString>

#include <functional>
#include <vector>

#include "app/pages/category_layout.h"

namespace vx::app {

struct TSearchEntry {
    QString Action;
    QString Keywords;
};
// FSearchDictionary, in order.
const std::vector<TSearchEntry>& SearchDictionary();

struct TCategoryMatch {
    int Entry = -1;  // index in the dictionary
    int Category = -1;
    int Item = -1;
};

class TCategorySearch {
  public:
    // The caption of an action by its name (empty when unknown).
    using CaptionOf = std::function<QString(const QString& Action)>;

    // SearchCategories: the text as typed; FindNext continues after the last match, wrapping.
    // FLastMatchedCategoryEntryIndex follows the result (-1 when nothing was found).
    bool Search(const QString& Text, bool FindNext, const TCategoryLayout& Layout,
                const CaptionOf& Caption, TCategoryMatch& Match);
    int GetNextCategoryMatch() const;
    int FLastMatchedCategoryEntryIndex = -1;

  private:
    bool pass(int From, const QString& Text, const TCategoryLayout& Layout,
              const CaptionOf& Caption, TCategoryMatch& Match);
};

}  // namespace vx::app
