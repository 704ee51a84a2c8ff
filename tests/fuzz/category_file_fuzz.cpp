// Category.dat, the arrangement of the home page's buttons: a form-file component stream.
#include "app/pages/category_layout.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto layout = vx::app::ReadCategoryStream(bytes))
        (void)vx::app::WriteCategoryStream(*layout);
    return 0;
}
