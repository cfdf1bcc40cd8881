// The player's language: gettext catalogs (.mo) looked up by their English text, which is the
// source and the default. Labels are looked up where they are drawn, so a screen only marks its
// literals with N_() for the extractor; a text it builds from parts goes through tr()/plural().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Marks a literal for xgettext (--keyword=N_) without translating it where it stands.
#define N_(text) text

namespace engine::i18n {

// The pseudo-language: every text 40 % longer and accented, for layout tests.
inline constexpr std::string_view kPseudo = "en-XA";

// One compiled catalog: the msgids and their translations, and the plural rule of its header.
class Catalog {
  public:
    // Reads a .mo file's bytes (either byte order); false and empty on a malformed one.
    bool load(std::string_view mo);
    // The translation of `id`, or nullptr.
    const std::string* find(std::string_view id) const;
    // The plural form of `id` (its singular) for n, or nullptr.
    const std::string* findPlural(std::string_view id, long long n) const;
    // Which form a count takes under the header's Plural-Forms (n != 1 without one).
    int pluralIndex(long long n) const;
    size_t size() const { return ids_.size(); }
    const std::vector<std::string>& ids() const { return ids_; }

  private:
    std::vector<std::string> ids_;                // sorted; a plural entry by its singular
    std::vector<std::vector<std::string>> strs_;  // the forms of each
    std::string pluralRule_;
    int nplurals_ = 2;
};

// Evaluates a Plural-Forms expression (C syntax over n); -1 when it doesn't parse.
long long evalPlural(std::string_view expr, long long n);
// The pseudo-language's form of an English text: accented, 40 % longer, %d/%s kept whole.
std::string pseudo(std::string_view english);

// Catalogs compiled into the program, by code ("de", "pt_BR").
struct BuiltIn {
    const char* code;
    const char* name;  // the language's own name
    const unsigned char* data;
    size_t size;
};
const std::vector<BuiltIn>& builtInCatalogs();

// Picks the language: "" or "en" is English; a code without a catalog falls back to English with
// one log line. A regional code finds its language ("de_AT" -> de, "pt" -> pt_BR). True when set.
bool setLanguage(std::string_view code);
// The code in use ("en" for English).
const std::string& language();
// The first language of a list that has a catalog (a LANGUAGE-style "de:fr", or a locale name
// "pt_BR.UTF-8"), else "en".
std::string bestMatch(const std::vector<std::string>& wanted);
// The desktop's choice: LANGUAGE, LC_ALL, LC_MESSAGES, LANG, in gettext's order.
std::vector<std::string> systemLanguages();
// Bumps whenever the language changes, for what caches translated text.
uint64_t generation();

// The text in the current language; untouched when no catalog holds it.
std::string tr(std::string_view english);
// The form for n with every %d replaced by n.
std::string plural(std::string_view singular, std::string_view pluralForm, long long n);
// Replaces the first %s with `arg`.
std::string format(std::string_view pattern, std::string_view arg);

}  // namespace engine::i18n
