#pragma once
// Pages of the main window that come to be when they are first needed (shown, or reached by code
// through their member), so that a start does not build what nobody opens.
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <functional>

#include "frame_api/page_table.h"

namespace vx::app {

class TMainPage;

// Reads like the pointer to the page: the first use builds it. `built` runs once with the new
// page, after the holder already hands it out (it may reach the page through the holder again).
template <class T>
class TLazyPage {
  public:
    void SetBuilder(std::function<T*()> make, std::function<void(T*)> built) {
        make_ = std::move(make);
        built_ = std::move(built);
    }
    T* get() const {
        if (!page_ && make_) {
            // A page whose construction needs itself would be built twice.
            if (building_) qFatal("a page was needed while it was being built");
            building_ = true;
            page_ = make_();
            building_ = false;
            if (built_) built_(page_);
        }
        return page_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    bool IsBuilt() const { return page_ != nullptr; }

  private:
    std::function<T*()> make_;
    std::function<void(T*)> built_;
    mutable T* page_ = nullptr;
    mutable bool building_ = false;
};

// The pages built so far, by page index; iterating visits only those (a page built later gets
// its start state and settings when it is built).
class TBuiltPages {
  public:
    class iterator {
      public:
        iterator(const std::array<TMainPage*, PageCount>* pages, std::size_t at) : pages_(pages), at_(at) { skip(); }
        TMainPage* operator*() const { return (*pages_)[at_]; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

      private:
        void skip() {
            while (at_ < pages_->size() && !(*pages_)[at_]) ++at_;
        }
        const std::array<TMainPage*, PageCount>* pages_;
        std::size_t at_;
    };
    TMainPage*& operator[](std::size_t index) { return pages_[index]; }
    TMainPage* operator[](std::size_t index) const { return pages_[index]; }
    iterator begin() const { return iterator(&pages_, 0); }
    iterator end() const { return iterator(&pages_, pages_.size()); }

  private:
    std::array<TMainPage*, PageCount> pages_{};
};

}  // namespace vx::app
