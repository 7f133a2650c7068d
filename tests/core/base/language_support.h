// Speaking another language inside a test process: sets the language variables, chooses
// the language from a folder of catalogues, and puts English back when it goes.
#pragma once

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/language.h"

namespace tolvane::testing {

class Spoken_Language {
  public:
    // `language` as LANGUAGE gives it ("de", "fr_FR"); empty for none, which is English.
    Spoken_Language(const std::string& language, const std::filesystem::path& catalogues) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("LC_MESSAGES");
        ::unsetenv("LANG");
        ::setenv("LC_ALL", "C.UTF-8", 1);
        if (language.empty()) {
            ::unsetenv("LANGUAGE");
        } else {
            ::setenv("LANGUAGE", language.c_str(), 1);
        }
        Choose_Language(catalogues);
    }

    ~Spoken_Language() {
        // English again, chosen while the variables still say English, so that the numbers
        // and dates keep the C locale's form too.
        ::unsetenv("LANGUAGE");
        // A test may have set the locale meanwhile, to see a desktop's number and date forms.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        Choose_Language("/nonexistent");
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // Messages in the C locale are never translated, whatever LANGUAGE says.
        std::setlocale(LC_MESSAGES, "C");
    }

    Spoken_Language(const Spoken_Language&) = delete;
    Spoken_Language& operator=(const Spoken_Language&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace tolvane::testing
