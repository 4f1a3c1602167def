// Cutting text from other programs to a sane length.
#include "platform/xdg/ForeignText.h"

namespace platform::xdg {

std::string cappedText(QString text)
{
    if (static_cast<std::size_t>(text.size()) > kMaxTextChars) {
        qsizetype cut = static_cast<qsizetype>(kMaxTextChars);
        // Never split a surrogate pair in two.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text.toStdString();
}

} // namespace platform::xdg
