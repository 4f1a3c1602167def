// _NET_WM_ICON data as any client may write it: sizes that lie, overflow,
// are zero or huge, any number of entries.
#include "tests/fuzz/FuzzInput.h"
#include "platform/x11/clients/NetWmIcon.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const int wanted = 1 + in.byte();
    const std::string_view rest = in.rest();
    // The property's items, as many whole ones as the bytes make.
    std::vector<std::uint32_t> items(rest.size() / 4);
    if (!items.empty())
        std::memcpy(items.data(), rest.data(), items.size() * 4);

    const QImage icon = platform::x11::iconFromNetWmIcon(items, wanted);
    if (icon.isNull())
        return 0;
    FUZZ_CHECK(icon.width() > 0 && icon.height() > 0);
    FUZZ_CHECK(icon.width() <= wanted && icon.height() <= wanted);
    // Only a whole entry makes an icon: the data held at least its pixels.
    FUZZ_CHECK(std::size_t(icon.width()) * std::size_t(icon.height()) <= items.size() || icon.width() == wanted
               || icon.height() == wanted);
    return 0;
}
