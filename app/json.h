// A small JSON writer for the state dump: one object on one line. Strings come out as valid
// UTF-8 whatever they hold: valid characters pass as they are, and each byte that is not part of
// a valid UTF-8 sequence is written as \u0080..\u00ff, which a valid character never is here.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

class Json {
  public:
    Json& beginObject() { return open('{'); }
    Json& endObject() { return close('}'); }
    Json& beginArray() { return open('['); }
    Json& endArray() { return close(']'); }
    Json& key(std::string_view k) {
        comma();
        string(k);
        out_ += ':';
        justKeyed_ = true;
        return *this;
    }
    Json& value(std::string_view s) {
        comma();
        string(s);
        return *this;
    }
    Json& value(const char* s) { return value(std::string_view(s)); }
    Json& value(const std::string& s) { return value(std::string_view(s)); }
    Json& value(bool b) {
        comma();
        out_ += b ? "true" : "false";
        return *this;
    }
    Json& value(int v) {
        comma();
        out_ += std::to_string(v);
        return *this;
    }
    Json& value(long long v) {
        comma();
        out_ += std::to_string(v);
        return *this;
    }
    Json& value(double v) {
        comma();
        if (!std::isfinite(v)) {
            out_ += "null";
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", v);
            out_ += buf;
        }
        return *this;
    }
    // Outside text (log lines, stored strings) may be megabytes: a longer one is cut at a
    // character boundary after `cap` bytes and marked with its whole length.
    Json& cappedKey(std::string_view k, size_t cap) {
        comma();
        cappedString(k, cap);
        out_ += ':';
        justKeyed_ = true;
        return *this;
    }
    Json& cappedValue(std::string_view s, size_t cap) {
        comma();
        cappedString(s, cap);
        return *this;
    }
    const std::string& str() const { return out_; }

  private:
    Json& open(char c) {
        comma();
        out_ += c;
        first_ = true;
        return *this;
    }
    Json& close(char c) {
        out_ += c;
        first_ = false;
        return *this;
    }
    void comma() {
        if (justKeyed_) {
            justKeyed_ = false;
            return;
        }
        if (!first_ && !out_.empty()) out_ += ',';
        first_ = false;
    }
    // Length of the valid UTF-8 sequence at s[i], or 0: no overlong forms, no surrogates,
    // nothing above U+10FFFF.
    static size_t utf8Length(std::string_view s, size_t i) {
        const auto b = [&](size_t j) { return static_cast<unsigned char>(s[j]); };
        const unsigned char c = b(i);
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            if (c == 0xe0) lo = 0xa0;
            if (c == 0xed) hi = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            if (c == 0xf0) lo = 0x90;
            if (c == 0xf4) hi = 0x8f;
        } else {
            return 0;
        }
        if (i + len > s.size()) return 0;
        if (b(i + 1) < lo || b(i + 1) > hi) return 0;
        for (size_t j = 2; j < len; ++j)
            if (b(i + j) < 0x80 || b(i + j) > 0xbf) return 0;
        return len;
    }
    void string(std::string_view s) {
        out_ += '"';
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            switch (c) {
                case '"':
                    out_ += "\\\"";
                    break;
                case '\\':
                    out_ += "\\\\";
                    break;
                case '\n':
                    out_ += "\\n";
                    break;
                case '\r':
                    out_ += "\\r";
                    break;
                case '\t':
                    out_ += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        escapeByte(c);
                    } else if (c < 0x80) {
                        out_ += static_cast<char>(c);
                    } else if (const size_t len = utf8Length(s, i)) {
                        out_.append(s.substr(i, len));
                        i += len - 1;
                    } else {
                        escapeByte(c);
                    }
            }
        }
        out_ += '"';
    }
    void cappedString(std::string_view s, size_t cap) {
        if (s.size() <= cap) return string(s);
        size_t cut = cap;
        // Back off over continuation bytes so a character is not split in two.
        for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xc0) == 0x80;
             ++i)
            --cut;
        string(std::string(s.substr(0, cut)) + "... (" + std::to_string(s.size()) + " bytes)");
    }
    void escapeByte(unsigned char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out_ += buf;
    }
    std::string out_;
    bool first_ = true;
    bool justKeyed_ = false;
};
