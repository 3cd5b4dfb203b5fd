/*
 * Checks the shipment record before generation with a fixed list of tests and reports the first
 * that fails. Each test requires a field to be filled, an e-mail to match one pattern, or a
 * measure to be nonzero. The e-mail pattern is compiled with PCRE2 once, on the first call of
 * matchesEmailPattern, and each match gets its own match data.
 */
#include "PickupValidation.h"

// Must come before the header: it selects the 8-bit API, so subjects are passed as UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>

namespace {

class EmailPattern
{
public:
    EmailPattern()
        : m_code(nullptr, pcre2_code_free)
    {
        // Anchored at both ends: a local part of letters, digits and ._%+-, an @, a domain of
        // letters, digits, dots and hyphens, then a dot and 2 to 6 letters. Any non-ASCII
        // character fails, since its UTF-8 bytes match none of the classes.
        static const char pattern[] = "^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}$";
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        // DOLLAR_ENDONLY: a trailing line break is part of the field and must not slip through "$".
        m_code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_DOLLAR_ENDONLY,
                                   &errorCode, &errorOffset, nullptr));
        if (!m_code)
            throw std::logic_error("e-mail pattern does not compile");
    }

    bool matches(const QString& text) const
    {
        if (text.isEmpty())
            return false;
        // Match data per call: the compiled pattern is shared, the match state is not.
        const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
            pcre2_match_data_create_from_pattern(m_code.get(), nullptr), pcre2_match_data_free);
        const QByteArray subject = text.toUtf8();
        const int rc = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                                   PCRE2_SIZE(subject.size()), 0, PCRE2_NOTEMPTY, match.get(), nullptr);
        // pcre2_match returns a positive count on a match and a negative code on no match or on
        // error, so only a match gives true.
        return rc > 0;
    }

private:
    std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> m_code;
};

// Only emptiness counts: a text of spaces passes.
bool filled(const QString& text)
{
    return !text.isEmpty();
}

} // namespace

bool matchesEmailPattern(const QString& email)
{
    // The function-local static compiles the pattern once, on first use; a compile failure throws
    // from that call.
    static const EmailPattern pattern;
    return pattern.matches(email);
}

std::optional<QString> firstInputError(const AwbTertiRecord& r)
{
    struct Test
    {
        bool passed;
        const char* message;
    };
    // Every test is evaluated when the array is built; only the array's order decides which
    // message is returned. A numeric field fails when it is empty or zero.
    const Test tests[] = {
        { filled(r.numeExp), "Completati nume expeditor." },
        { filled(r.persoanaContactExp), "Completati persoana de contact expeditor." },
        { filled(r.telefonExp), "Completati numar telefon expeditor" },
        { matchesEmailPattern(r.emailExp), "Email expeditor incorect" },
        { filled(r.judetExp), "Completati judet expeditor." },
        { filled(r.localitateExp), "Completati localitate expeditor." },
        { filled(r.stradaExp), "Completati strada expeditor." },
        { filled(r.nrStradaExp), "Completati nr. strada expeditor." },
        { filled(r.codPostalExp), "Completati cod postal expeditor." },
        { filled(r.numeDest), "Completati nume destinatar." },
        { filled(r.telefonDest), "Completati numar telefon destinatar" },
        { matchesEmailPattern(r.emailDest), "Email destinatar incorect" },
        { filled(r.judetDest), "Completati judet destinatar." },
        { filled(r.localitateDest), "Completati localitate destinatar." },
        { filled(r.stradaDest), "Completati strada destinatar." },
        { filled(r.nrStradaDest), "Completati nr. strada destinatar." },
        { filled(r.codPostalDest), "Completati cod postal destinatar." },
        { r.greutate.value_or(0) != 0, "Greutatea nu poate fi egala cu 0, trebuie minim 0.1" },
        { r.inaltime.value_or(0) != 0, "Inaltimea nu poate fi egala cu 0." },
        { r.latime.value_or(0) != 0, "Latimea nu poate fi egala cu 0." },
        { r.lungime.value_or(0) != 0, "Lungimea nu poate fi egala cu 0." },
    };
    for (const Test& test : tests) {
        if (!test.passed)
            return QString::fromLatin1(test.message);
    }
    return std::nullopt;
}
