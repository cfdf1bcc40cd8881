/*
 * Turns English source text into the language in use, with the English itself as both lookup key
 * and fallback. setLanguage() maps a requested locale to a built-in catalog, parses its .mo bytes
 * into sorted tables and stores the result in one process-wide state, which tr() and plural() then
 * read. Counted texts also run the catalog's own plural rule through a small expression parser to
 * pick a form. The pseudo-language needs no catalog: its text is made from the English on each
 * call.
 */
#include "engine/i18n.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/log.h"

namespace engine::i18n {

// ---------------------------------------------------------------- .mo files

namespace {

// Reads in the machine's own byte order and reverses the bytes on request, so 0xde120495 becomes
// 0x950412de. A read past the end gives 0.
uint32_t read32(std::string_view b, size_t at, bool swap) {
    if (at + 4 > b.size()) return 0;
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    if (swap) v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    return v;
}

// Gives at least one element, even for empty input: "a\0b" becomes {"a", "b"} and "" becomes {""}.
std::vector<std::string> splitNul(std::string_view s) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t nul = s.find('\0', from);
        out.emplace_back(s.substr(from, nul == std::string_view::npos ? nul : nul - from));
        if (nul == std::string_view::npos) return out;
        from = nul + 1;
    }
}

// The value keeps the space after the colon, so callers search inside it rather than compare it
// whole. A missing field gives an empty string.
std::string headerField(std::string_view header, std::string_view name) {
    for (size_t at = 0; at < header.size();) {
        size_t end = header.find('\n', at);
        if (end == std::string_view::npos) end = header.size();
        const std::string_view line = header.substr(at, end - at);
        if (line.substr(0, name.size()) == name && line.size() > name.size() &&
            line[name.size()] == ':')
            return std::string(line.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

}  // namespace

// Entries are collected and checked first and moved into the members only after the last one
// passes, so a false return leaves the catalog without entries. ids_ and strs_ run in parallel:
// the same index is the same message.
bool Catalog::load(std::string_view mo) {
    ids_.clear();
    strs_.clear();
    pluralRule_.clear();
    nplurals_ = 2;
    if (mo.size() < 28) return false;
    // Read unswapped: the value that comes out tells whether the file was written in this
    // machine's byte order.
    const uint32_t magic = read32(mo, 0, false);
    bool swap;
    if (magic == 0x950412deu)
        swap = false;
    else if (magic == 0xde120495u)
        swap = true;
    else
        return false;
    const uint32_t count = read32(mo, 8, swap), origins = read32(mo, 12, swap),
                   trans = read32(mo, 16, swap);
    // Each message takes 8 bytes in both tables, 16 in all, so a count above size / 16 can't be
    // real. This also bounds the loop below.
    if (count > mo.size() / 16 || origins > mo.size() || trans > mo.size()) return false;
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    std::string header;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t ol = read32(mo, origins + 8 * k, swap),
                       oo = read32(mo, origins + 8 * k + 4, swap);
        const uint32_t tl = read32(mo, trans + 8 * k, swap),
                       to = read32(mo, trans + 8 * k + 4, swap);
        // Summed in 64 bits: an offset near 4 GB plus a length would wrap in 32 bits and pass the
        // check.
        if (static_cast<uint64_t>(oo) + ol > mo.size() ||
            static_cast<uint64_t>(to) + tl > mo.size()) {
            ids_.clear();
            strs_.clear();
            return false;
        }
        std::string_view id = mo.substr(oo, ol);
        const std::string_view str = mo.substr(to, tl);
        // The entry with the empty id carries the file's header fields, not a translation.
        if (id.empty()) {
            header = std::string(str);
            continue;
        }
        // A context is not used here; a plural's msgid is its singular.
        id = id.substr(0, id.find('\0'));
        entries.emplace_back(std::string(id), splitNul(str));
    }
    // Both lookups use a binary search, which needs the ids in this same order.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& e : entries) {
        ids_.push_back(std::move(e.first));
        strs_.push_back(std::move(e.second));
    }
    // For " nplurals=2; plural=n != 1;" the count becomes 2 and the rule "n != 1". The search for
    // "plural=" can't stop inside "nplurals=", where an s comes before the equals sign.
    const std::string forms = headerField(header, "Plural-Forms");
    if (const size_t np = forms.find("nplurals="); np != std::string::npos)
        nplurals_ = std::max(1, std::atoi(forms.c_str() + np + 9));
    if (const size_t p = forms.find("plural="); p != std::string::npos) {
        pluralRule_ = forms.substr(p + 7);
        if (const size_t semi = pluralRule_.rfind(';'); semi != std::string::npos)
            pluralRule_.resize(semi);
    }
    return true;
}

// The pointer goes into the catalog's own storage and dies with the next load(). An empty
// translation counts as none, so the caller falls back to English.
const std::string* Catalog::find(std::string_view id) const {
    const auto it =
        std::lower_bound(ids_.begin(), ids_.end(), id,
                         [](const std::string& a, std::string_view b) { return a < b; });
    if (it == ids_.end() || *it != id) return nullptr;
    const auto& forms = strs_[static_cast<size_t>(it - ids_.begin())];
    return forms.empty() || forms[0].empty() ? nullptr : &forms[0];
}

// Without a rule it's the English one: form 0 for 1, form 1 for the rest. A rule that fails to
// parse (-1) or gives an index outside 0..nplurals_-1 selects form 0.
int Catalog::pluralIndex(long long n) const {
    if (pluralRule_.empty()) return n != 1 ? 1 : 0;
    const long long v = evalPlural(pluralRule_, n);
    return v < 0 || v >= nplurals_ ? 0 : static_cast<int>(v);
}

const std::string* Catalog::findPlural(std::string_view id, long long n) const {
    const auto it =
        std::lower_bound(ids_.begin(), ids_.end(), id,
                         [](const std::string& a, std::string_view b) { return a < b; });
    if (it == ids_.end() || *it != id) return nullptr;
    const auto& forms = strs_[static_cast<size_t>(it - ids_.begin())];
    const size_t k = static_cast<size_t>(pluralIndex(n));
    // A missing or empty form falls back to form 0, and only when that is empty too does the
    // caller get nullptr.
    if (k < forms.size() && !forms[k].empty()) return &forms[k];
    return forms.empty() || forms[0].empty() ? nullptr : &forms[0];
}

// ---------------------------------------------------------------- Plural-Forms

namespace {

// Recursive descent over gettext's grammar: ?: || && == != < > <= >= + - * / % ! ( ) n digits.
struct PluralParser {
    std::string_view s;
    size_t i = 0;
    long long n = 0;
    // Errors are only noted here and parsing goes on; evalPlural() looks at the flag once at the
    // end.
    bool bad = false;

    void space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
    }
    // Skips blanks even when the operator doesn't match; on a match, `i` stands just past it.
    bool eat(std::string_view op) {
        space();
        if (s.substr(i, op.size()) != op) return false;
        // "<" is not the start of "<=", nor "=" alone an operator.
        if (op.size() == 1 && (op == "<" || op == ">" || op == "!") && i + 1 < s.size() &&
            s[i + 1] == '=')
            return false;
        i += op.size();
        return true;
    }
    long long primary() {
        space();
        if (eat("(")) {
            const long long v = ternary();
            if (!eat(")")) bad = true;
            return v;
        }
        if (eat("!")) return !primary();
        if (eat("-")) return -primary();
        if (i < s.size() && s[i] == 'n') {
            ++i;
            return n;
        }
        if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            long long v = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
            return v;
        }
        // Nothing is consumed here, yet parsing still ends: the operator loops go round again only
        // after eating an operator.
        bad = true;
        return 0;
    }
    // Each level reads its operands from the next tighter one and folds them left to right, so 7 -
    // 2 - 1 is 4 and * binds before +.
    long long mul() {
        long long v = primary();
        for (;;) {
            if (eat("*"))
                v *= primary();
            else if (eat("/") || eat("%")) {
                // eat() has just stepped past the operator, so the character before `i` tells
                // which of the two it was.
                const bool mod = s[i - 1] == '%';
                const long long r = primary();
                // Dividing by zero would crash, so the whole expression is marked bad instead.
                if (r == 0) {
                    bad = true;
                    return 0;
                }
                v = mod ? v % r : v / r;
            } else
                return v;
        }
    }
    long long add() {
        long long v = mul();
        for (;;) {
            if (eat("+"))
                v += mul();
            else if (eat("-"))
                v -= mul();
            else
                return v;
        }
    }
    long long rel() {
        long long v = add();
        for (;;) {
            if (eat("<="))
                v = v <= add();
            else if (eat(">="))
                v = v >= add();
            else if (eat("<"))
                v = v < add();
            else if (eat(">"))
                v = v > add();
            else
                return v;
        }
    }
    long long eq() {
        long long v = rel();
        for (;;) {
            if (eat("=="))
                v = v == rel();
            else if (eat("!="))
                v = v != rel();
            else
                return v;
        }
    }
    long long land() {
        long long v = eq();
        while (eat("&&")) {
            // The right side is parsed before &&, never inside it: short-circuiting would leave
            // its text unread and break the parse.
            const long long r = eq();
            v = v && r;
        }
        return v;
    }
    long long lor() {
        long long v = land();
        while (eat("||")) {
            const long long r = land();
            v = v || r;
        }
        return v;
    }
    // Both branches are parsed and computed, whichever is chosen, so a division by zero in the
    // unused one still fails the rule. With n = 3, "n==1 ? 0 : n<5 ? 1 : 2" takes the else branch,
    // which is a ternary of its own and gives 1.
    long long ternary() {
        const long long c = lor();
        if (!eat("?")) return c;
        const long long a = ternary();
        if (!eat(":")) bad = true;
        const long long b = ternary();
        return c ? a : b;
    }
};

}  // namespace

// Text left over after a complete expression is an error too: "n != 1" with n = 5 gives 1, but "n
// != 1)" gives -1.
long long evalPlural(std::string_view expr, long long n) {
    PluralParser p{expr, 0, n};
    const long long v = p.ternary();
    p.space();
    return p.bad || p.i != expr.size() ? -1 : v;
}

// ---------------------------------------------------------------- the pseudo-language

std::string pseudo(std::string_view english) {
    static const std::pair<char, const char*> accents[] = {
        {'A', "Å"}, {'C', "Ç"}, {'E', "É"}, {'I', "Î"}, {'N', "Ñ"}, {'O', "Ö"}, {'U', "Ü"},
        {'Y', "Ý"}, {'a', "å"}, {'c', "ç"}, {'e', "é"}, {'i', "î"}, {'n', "ñ"}, {'o', "ö"},
        {'u', "ü"}, {'y', "ý"}, {'S', "Š"}, {'s', "š"}, {'Z', "Ž"}, {'z', "ž"}, {'G', "Ğ"},
        {'g', "ğ"}, {'L', "Ł"}, {'l', "ł"}, {'D', "Ď"}, {'d', "ď"}, {'R', "Ř"}, {'r', "ř"}};
    std::string out;
    size_t letters = 0;
    for (size_t k = 0; k < english.size(); ++k) {
        const char c = english[k];
        // Placeholders and line breaks stay as they are: code fills them in.
        if (c == '%' && k + 1 < english.size()) {
            out += c;
            out += english[++k];
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++letters;
        const char* with = nullptr;
        for (const auto& [plain, accented] : accents)
            if (plain == c) with = accented;
        if (with)
            out += with;
        else
            out += c;
    }
    // Text without letters, such as "100" or "%d", has nothing to translate and stays unmarked.
    if (letters == 0) return out;
    // 40 % longer, in the case of the text, so a capitals label stays one.
    bool anyUpper = false, anyLower = false;
    for (size_t k = 0; k < english.size(); ++k) {
        if (english[k] == '%') {
            ++k;  // a placeholder's letter is no case
            continue;
        }
        anyUpper = anyUpper || (english[k] >= 'A' && english[k] <= 'Z');
        anyLower = anyLower || (english[k] >= 'a' && english[k] <= 'z');
    }
    const bool upper = anyUpper && !anyLower;
    // Two fifths of the byte length, rounded up: 4 bytes give (8 + 4) / 5 = 2 padding characters,
    // so "Play" becomes "[Płåý łö]".
    const size_t extra = std::max<size_t>(1, (english.size() * 2 + 4) / 5);
    static const char* const pad = "ŁÖŘÉM ĮPŠÜM ĐÖŁÖŘ ŠÎŤ ÅMÉŤ ";
    static const char* const padLower = "łöřém ĩpšüm đöłöř šîť åméť ";
    const std::string filler = upper ? pad : padLower;
    std::string tail;
    size_t chars = 0;
    for (size_t k = 0; chars < extra; ++chars) {
        const size_t start = k;
        // Moves on by a whole UTF-8 character: bytes of the form 10xxxxxx continue the one before,
        // and cutting between them would leave broken text.
        ++k;
        while (k < filler.size() && (static_cast<unsigned char>(filler[k]) & 0xC0) == 0x80) ++k;
        tail += filler.substr(start, k - start);
        if (k >= filler.size()) k = 0;
    }
    while (!tail.empty() && tail.back() == ' ') tail.pop_back();
    // tr() knows finished pseudo text by these brackets and doesn't convert it twice.
    return "[" + out + " " + tail + "]";
}

// ---------------------------------------------------------------- the language in use

namespace {

struct State {
    std::string code = "en";
    std::unique_ptr<Catalog> catalog;  // null for English and the pseudo-language
    // Goes up when setLanguage() installs a language, so code that keeps translated text can tell
    // that it is stale.
    uint64_t generation = 0;
};
State& state() {
    static State s;
    return s;
}

const BuiltIn* builtIn(std::string_view code) {
    for (const BuiltIn& b : builtInCatalogs())
        if (code == b.code) return &b;
    return nullptr;
}

// "pt_BR.UTF-8@euro" -> "pt_BR"; "de-AT" -> "de_AT".
std::string localeCode(std::string_view s) {
    // find() gives npos, the largest value, for an absent mark, so the smaller result is the first
    // mark or the whole string.
    s = s.substr(0, std::min(s.find('.'), s.find('@')));
    std::string c(s);
    std::replace(c.begin(), c.end(), '-', '_');
    return c;
}

// Tries the exact code, then the bare language, then any regional variant of it: where pt_BR is
// the only Portuguese catalog, "pt_PT" gets it. The character after the language must be '_' or
// the end, so "fi" doesn't match "fil". Empty means no match.
std::string matchOne(std::string_view wanted) {
    const std::string c = localeCode(wanted);
    if (c.empty() || c == "C" || c == "POSIX") return {};
    if (c == "en_XA") return std::string(kPseudo);
    if (builtIn(c)) return c;
    const std::string lang = c.substr(0, c.find('_'));
    if (lang == "en") return "en";
    if (builtIn(lang)) return lang;
    for (const BuiltIn& b : builtInCatalogs())
        if (std::string_view(b.code).substr(0, lang.size()) == lang &&
            (b.code[lang.size()] == '_' || b.code[lang.size()] == 0))
            return b.code;
    return {};
}

}  // namespace

// Entries go in order of preference, and each may itself be a colon-separated list, as LANGUAGE
// is. The first part that matches wins, even if a later one would fit more exactly.
std::string bestMatch(const std::vector<std::string>& wanted) {
    for (const std::string& w : wanted)
        for (size_t at = 0; at <= w.size();) {
            size_t end = w.find(':', at);
            if (end == std::string::npos) end = w.size();
            const std::string m = matchOne(std::string_view(w).substr(at, end - at));
            if (!m.empty()) return m;
            at = end + 1;
        }
    return "en";
}

std::vector<std::string> systemLanguages() {
    // gettext reads LANGUAGE only where the locale is not C, and LC_ALL over LC_MESSAGES over LANG.
    std::string locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            locale = v;
            break;
        }
    std::vector<std::string> out;
    const char* list = std::getenv("LANGUAGE");
    if (list && *list && localeCode(locale) != "C" && localeCode(locale) != "POSIX")
        out.emplace_back(list);
    // The locale comes after LANGUAGE, so it decides only if nothing in that list matches.
    if (!locale.empty()) out.push_back(locale);
    return out;
}

// Returns false when the request couldn't be met; English is then in use, so the state is valid
// either way.
bool setLanguage(std::string_view code) {
    State& s = state();
    std::string c = code.empty() ? "en" : localeCode(code);
    std::string found = c == "en" ? "en" : matchOne(c);
    bool known = !found.empty();
    if (!known) {
        log("LANGUAGE: no catalog for \"" + std::string(code) + "\", English");
        found = "en";
    }
    // The language is already in use: the loaded catalog and the generation stay, so nobody
    // refreshes text for nothing. An unknown code while English is active still returns false
    // here.
    if (found == s.code && (found == "en" || found == kPseudo || s.catalog)) return known;
    // Pointers that find() gave out end here; tr() and plural() return copies, which outlive the
    // switch.
    s.catalog.reset();
    if (const BuiltIn* b = builtIn(found)) {
        auto cat = std::make_unique<Catalog>();
        if (cat->load({reinterpret_cast<const char*>(b->data), b->size})) {
            s.catalog = std::move(cat);
        } else {
            log("LANGUAGE: catalog \"" + found + "\" unreadable, English");
            found = "en";
            known = false;
        }
    }
    s.code = found;
    ++s.generation;
    return known;
}

const std::string& language() {
    return state().code;
}

uint64_t generation() {
    return state().generation;
}

std::string tr(std::string_view english) {
    const State& s = state();
    if (s.catalog) {
        if (const std::string* t = s.catalog->find(english)) return *t;
    } else if (s.code == kPseudo &&
               !(english.size() > 1 && english.front() == '[' && english.back() == ']')) {
        // Any text but one made of pseudo parts already: a label shows what tr() gave.
        return pseudo(english);
    }
    return std::string(english);
}

// The singular is the catalog key; the plural form serves only English and the pseudo-language.
// The number goes in last, since pseudo() keeps "%d" intact: "%d coins" with 3 gives "3 coins" in
// English.
std::string plural(std::string_view singular, std::string_view pluralForm, long long n) {
    const State& s = state();
    std::string form;
    if (s.catalog && s.catalog->findPlural(singular, n))
        form = *s.catalog->findPlural(singular, n);
    else if (s.code == kPseudo)
        form = pseudo(n == 1 ? singular : pluralForm);
    else
        form = std::string(n == 1 ? singular : pluralForm);
    const std::string num = std::to_string(n);
    // The search resumes behind the inserted number, and each "%d" in the form is filled.
    for (size_t at = form.find("%d"); at != std::string::npos;
         at = form.find("%d", at + num.size()))
        form.replace(at, 2, num);
    return form;
}

// Fills only the first "%s" and never scans the argument, so a "%s" inside it stays as text. A
// pattern without one comes back unchanged.
std::string format(std::string_view pattern, std::string_view arg) {
    std::string out(pattern);
    if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

}  // namespace engine::i18n
