// Archive entry names convert to and from UTF-8 only under a UTF-8 character type: sets one for
// the calling thread for as long as the object lives (the process's locale stays untouched).
#pragma once

#include <locale.h>

class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (locale_) previous_ = uselocale(locale_);
    }
    ~Utf8ThreadLocale() {
        if (!locale_) return;
        uselocale(previous_);
        freelocale(locale_);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};
