// The text holder: keeping a text under its lock and handing out copies.
#include "pool/text_holder.h"

#include <cstring>

DteTextHolder::DteTextHolder(const char* text)
{
    if (text != nullptr) {
        text_ = text;
        length_ = static_cast<std::uint32_t>(std::strlen(text) + 1);
    }
}
