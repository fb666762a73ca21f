#pragma once
// The program's version, as the About box and the version block give it.

#include <array>
#include <string_view>

#include "framework/objects/types.h"
#include "quorvex_version.h"

inline constexpr std::array<WORD, 4> kQuorvexVersionParts{QUORVEX_VERSION_MAJOR, QUORVEX_VERSION_MINOR,
                                                          QUORVEX_VERSION_PATCH, QUORVEX_VERSION_TWEAK};
inline constexpr const char* kQuorvexVersion = QUORVEX_VERSION;
// The same number as the version block's strings spell it.
inline constexpr const char* kQuorvexVersionText = QUORVEX_VERSION_COMMAS;
// As the About box, the version block, --version and the package's copyright
// file give them.
inline constexpr const char* kQuorvexCopyright = "Copyright (C) 2026 Quorvex developers";
inline constexpr const char* kQuorvexLicence = "MIT";

namespace version_detail {

// Whether text is the four parts joined by separator, so the three forms above
// cannot drift apart.
constexpr bool Spells(std::string_view text, std::string_view separator)
{
    for (std::size_t i = 0; i < kQuorvexVersionParts.size(); ++i) {
        if (i > 0) {
            if (!text.starts_with(separator))
                return false;
            text.remove_prefix(separator.size());
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
        if (digits == 0 || value != kQuorvexVersionParts[i])
            return false;
        text.remove_prefix(digits);
    }
    return text.empty();
}

}  // namespace version_detail

static_assert(version_detail::Spells(kQuorvexVersion, "."));
static_assert(version_detail::Spells(kQuorvexVersionText, ", "));
