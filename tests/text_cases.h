// Cases for lengths, hex strings, keys, phone digits and regular
// expressions, one table per checker. The engine cases put the checkers
// inside list, neg and or.
#pragma once

#include "tests/case_table.h"

// Sixty-four hexadecimal digits in both cases, the one length at which "wpakey" asks for digits.
// It is a macro, not a constant, so that a row can lengthen it by literal joining: DT_HEX64 "0" is
// 65 bytes and must be refused although every byte is a digit.
#define DT_HEX64 "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef0123"
// The longest passphrase, counted in bytes: the last letter takes two of them, so the 63 bytes are
// only 62 characters. A checker that counted characters would give wrong answers for the rows that
// append to it.
#define DT_BYTES63 "passphrase passphrase passphrase passphrase passphrase passw\xc3\xa4!"
// sizeof also counts the closing NUL, hence the - 1. The boundary rows mean something only at
// exactly these lengths, so an edit that changes either one stops the build.
static_assert(sizeof DT_HEX64 - 1 == 64 && sizeof DT_BYTES63 - 1 == 63);

// The arguments are minimum and maximum, both inclusive, and an end that is absent or no number
// stays open: ('x', 8) takes 8 bytes and refuses 9. Fractions are cut, so 2.9 asks for 2 bytes. A
// negative minimum lets "x" pass, while a negative maximum refuses it. With (1, 2, 3) the maximum
// is still the second argument, so three bytes fail.
inline const check_case string_cases[] = {
    {"string", "x", DTR_STRING},
    {"string", "a b", DTR_STRING},
    {"string(3)", "abc", DTR_STRING},
    {"string(3)", "ab", DTR_NONE},
    {"string(2, 4)", "ab", DTR_STRING},
    {"string(2, 4)", "abcd", DTR_STRING},
    {"string(2, 4)", "a", DTR_NONE},
    {"string(2, 4)", "abcde", DTR_NONE},
    {"string(-5)", "x", DTR_STRING},
    {"string(0, -1)", "x", DTR_NONE},
    {"string(2.9)", "ab", DTR_STRING},
    {"string(2.9)", "a", DTR_NONE},
    {"string(2)", "\xc3\xa4", DTR_STRING},  // one letter, two bytes
    {"string(0, 1)", "\xc3\xa4", DTR_NONE},
    {"string('x', 8)", "abcdefgh", DTR_STRING},
    {"string('x', 8)", "abcdefghi", DTR_NONE},
    {"string(3, 'x')", "abcdefghi", DTR_STRING},
    // A call before the maximum is stepped over whole: the maximum is 8.
    {"string(and(5), 8)", "abcdef", DTR_STRING},
    {"string(and(5), 8)", "abcdefghi", DTR_NONE},
    {"string(1, 2, 3)", "abc", DTR_NONE},
};

// Unlike "string", this checker needs a number first: without one it refuses whatever the length.
// A second argument changes nothing: (3, 1) still refuses two bytes and takes three.
inline const check_case minlength_cases[] = {
    {"minlength", "abc", DTR_NONE},
    {"minlength('3')", "abc", DTR_NONE},
    {"minlength(0)", "x", DTR_STRING},
    {"minlength(-1)", "x", DTR_NONE},  // widened, a negative bound lies above every length
    {"minlength(-1e10)", "abc", DTR_NONE},
    {"minlength(3)", "abc", DTR_STRING},
    {"minlength(3)", "ab", DTR_NONE},
    {"minlength(3, 1)", "ab", DTR_NONE},
    {"minlength(3, 1)", "abc", DTR_STRING},
    {"minlength(1e10)", "abc", DTR_NONE},
};

// The bound is inclusive and again must be a number. Widening turns -1 into a huge maximum, so the
// value passes here, where string(0, -1) refuses it. Bytes are counted: two letters of two bytes
// each make 4, above 3.
inline const check_case maxlength_cases[] = {
    {"maxlength", "abc", DTR_NONE},
    {"maxlength('3')", "abc", DTR_NONE},
    {"maxlength(-1)", "x", DTR_STRING},
    {"maxlength(-1e10)", "abcdefghijklmnopqrstuvwxyz", DTR_STRING},
    {"maxlength(0)", "x", DTR_NONE},
    {"maxlength(3)", "abc", DTR_STRING},
    {"maxlength(3)", "abcd", DTR_NONE},
    {"maxlength(3)", "\xc3\xa4\xc3\xa4", DTR_NONE},
};

// Both ends must be numbers, where "string" would leave one open. They compare as signed values,
// so a minimum of -1 admits a single byte, although minlength(-1) refuses it. Reversed ends such
// as (4, 2) are not swapped: the range is empty and three bytes fail.
inline const check_case rangelength_cases[] = {
    {"rangelength(3)", "abc", DTR_NONE},
    {"rangelength(3, 'x')", "abc", DTR_NONE},
    {"rangelength('x', 5)", "abc", DTR_NONE},
    {"rangelength(4, 2)", "abc", DTR_NONE},
    {"rangelength(-1, 5)", "abcde", DTR_STRING},
    {"rangelength(-1, 5)", "a", DTR_STRING},
    {"rangelength(-1, 5)", "abcdef", DTR_NONE},
    {"rangelength(2, 2)", "ab", DTR_STRING},
    {"rangelength(2, 2)", "a", DTR_NONE},
    {"rangelength(2, 2)", "abc", DTR_NONE},
    {"rangelength(2, 3, 1)", "abc", DTR_STRING},
};

// Digits must come in pairs, so "abc" fails on its length alone, while "abcdeg" has an even length
// and fails on its last byte. The bounds count digits, not the bytes they encode: (4, 8) refuses
// "ab". Values refused for their length have even lengths, so parity cannot be what decides those
// rows.
inline const check_case hexstring_cases[] = {
    {"hexstring", "0a1B", DTR_STRING},
    {"hexstring", "0123456789abcdefABCDEF", DTR_STRING},
    {"hexstring", "abc", DTR_NONE},
    {"hexstring", "0x12", DTR_NONE},
    {"hexstring", "12 34", DTR_NONE},
    {"hexstring", "zz", DTR_NONE},
    {"hexstring", "abcdeg", DTR_NONE},
    {"hexstring", "\xaa\xbb", DTR_NONE},
    {"hexstring(4, 8)", "abcd", DTR_STRING},
    {"hexstring(4, 8)", "01234567", DTR_STRING},
    {"hexstring(4, 8)", "ab", DTR_NONE},
    {"hexstring(4, 8)", "0123456789", DTR_NONE},
    {"hexstring(8, 8)", "01234567", DTR_STRING},
    {"hexstring('x', 4)", "ab", DTR_STRING},
    {"hexstring('x', 4)", "abcdef", DTR_NONE},
    {"hexstring(-4)", "ab", DTR_STRING},
    {"hexstring(0, -2)", "ab", DTR_NONE},
};

// Two forms pass: 8 to 63 bytes of whatever kind, control bytes included, or exactly 64
// hexadecimal digits. The two 64-byte near misses put the bad byte first and last, so a scan that
// skips either end shows up. An argument makes no difference.
inline const check_case wpakey_cases[] = {
    {"wpakey", DT_HEX64, DTR_STRING},
    {"wpakey", "g123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef0123", DTR_NONE},
    {"wpakey", "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef012 ", DTR_NONE},
    {"wpakey", DT_HEX64 "0", DTR_NONE},
    {"wpakey", "correct horses", DTR_STRING},
    {"wpakey", "correct horse", DTR_STRING},
    {"wpakey", "8 bytes!", DTR_STRING},
    {"wpakey", "\xff\xfe\xfd \x01\x02\x03\x04", DTR_STRING},
    {"wpakey", DT_BYTES63, DTR_STRING},
    {"wpakey", DT_BYTES63 "x", DTR_NONE},  // 64 bytes, not all hexadecimal
    {"wpakey", DT_BYTES63 "xy", DTR_NONE},
    {"wpakey", "7 bytes", DTR_NONE},
    {"wpakey(1)", "8 bytes!", DTR_STRING},
};

// The key is 5 or 13 bytes of free text, or 10 or 26 hexadecimal digits, measured after a leading
// "s:" is taken off. "s:012345678g" therefore counts as 10 bytes and fails on the "g". Only the
// lower-case prefix goes: "S:ab de" stays 7 bytes long and is refused.
inline const check_case wepkey_cases[] = {
    {"wepkey", "0123456789", DTR_STRING},
    {"wepkey", "ABCDEF0123", DTR_STRING},
    {"wepkey", "ab de", DTR_STRING},
    {"wepkey", "s:ab de", DTR_STRING},
    {"wepkey", "s:0123456789", DTR_STRING},
    {"wepkey", "0123456789abcdef0123456789", DTR_STRING},
    {"wepkey", "thirteen byte", DTR_STRING},
    {"wepkey", "s:thirteen byte", DTR_STRING},
    {"wepkey", "s:s:abc", DTR_STRING},  // the prefix goes once: the key is "s:abc"
    {"wepkey", "012345678g", DTR_NONE},
    {"wepkey", "s:012345678g", DTR_NONE},
    {"wepkey", "0123456789abcdef012345678g", DTR_NONE},
    {"wepkey", "s:", DTR_NONE},
    {"wepkey", "abcdef", DTR_NONE},
    {"wepkey", "S:ab de", DTR_NONE},
    {"wepkey", "s", DTR_NONE},
    {"wepkey(5)", "ab de", DTR_STRING},
};

// ASCII digits and the four signs * # ! . pass in whatever order, so "!1" needs no digit in front.
// A leading "+" is refused, as are spaces and hyphens.
inline const check_case phonedigit_cases[] = {
    {"phonedigit", "*31#", DTR_STRING},
    {"phonedigit", "123.456", DTR_STRING},
    {"phonedigit", "!1", DTR_STRING},
    {"phonedigit", "0123456789*#!.", DTR_STRING},
    {"phonedigit", "+49 123", DTR_NONE},
    {"phonedigit", "12-34", DTR_NONE},
    {"phonedigit", "1 2", DTR_NONE},
    {"phonedigit", "12a", DTR_NONE},
    {"phonedigit", "\xd9\xa1", DTR_NONE},  // an Arabic-Indic digit
    {"phonedigit('x')", "*31#", DTR_STRING},
};

// The pattern must cover the whole value, and only a text literal as first argument counts as one:
// a number or a call there rejects. A pattern that does not compile rejects too, even against its
// own text, as '(' does. C++ halves the backslashes first, so '\\.' in a row reaches the checker
// as \. and matches a dot.
inline const check_case regex_cases[] = {
    {"regex('[0-9]+')", "123", DTR_STRING},
    {"regex('[0-9]+')", "12a", DTR_NONE},
    {"regex('[0-9]+')", "x123", DTR_NONE},
    {"regex('abc')", "abc", DTR_STRING},
    {"regex('abc')", "ABC", DTR_NONE},
    {"regex('[0-9]+\\.[0-9]+')", "1.5", DTR_STRING},
    {"regex('[0-9]+\\.[0-9]+')", "1x5", DTR_NONE},
    // Backslashes reach the pattern as written: two of them match one.
    {"regex('a\\\\.b')", "a\\xb", DTR_STRING},
    {"regex('a\\\\.b')", "a.b", DTR_NONE},
    // The anchors bind to the first and the last alternative only.
    {"regex('a|b')", "ax", DTR_STRING},
    {"regex('a|b')", "xb", DTR_STRING},
    {"regex('a|b')", "xa", DTR_NONE},
    {"regex('a|b|c')", "xbx", DTR_STRING},
    {"regex('(a|b)')", "ax", DTR_NONE},
    {"regex('[[:digit:]]{2}')", "12", DTR_STRING},
    {"regex('[[:digit:]]{2}')", "123", DTR_NONE},
    // No REG_NEWLINE: a newline is an ordinary character.
    {"regex('a.b')", "a\nb", DTR_STRING},
    {"regex('a')", "a\n", DTR_NONE},
    {"regex('(')", "(", DTR_NONE},
    {"regex('[')", "[", DTR_NONE},
    {"regex('^abc$')", "abc", DTR_STRING},
    {"regex('^abc$')", "xabc", DTR_NONE},
    {"regex('')", "x", DTR_NONE},
    {"regex", "x", DTR_NONE},
    {"regex(5)", "5", DTR_NONE},
    {"regex(and('a'))", "a", DTR_NONE},
    {"regex('a', 'b')", "a", DTR_STRING},
    {"regex('a', 'b')", "b", DTR_NONE},
    // Bytes, not characters, whatever the locale.
    {"regex('.')", "\xc3\xa4", DTR_NONE},
    {"regex('..')", "\xc3\xa4", DTR_STRING},
    {"regex('.')", "\xff", DTR_STRING},
    {"regex('[[:alpha:]]+')", "\xc3\xa4", DTR_NONE},
    {"regex('[[:alpha:]]+')", "Ab", DTR_STRING},
    {"regex('[a-z]')", "B", DTR_NONE},
};

// The checkers through the engine: codes, combinators, and the empty text
// that only neg hands over.
inline const check_case text_engine_cases[] = {
    {"wpakey", "correct horse", DTR_STRING},
    {"list(hexstring)", "ab cd", DTR_STRING},
    {"list(hexstring)", "ab c", DTR_NONE},
    {"list(regex('[a-z]+'))", "ab\tcd", DTR_STRING},
    {"list(regex('[a-z]+'))", "ab 1", DTR_NONE},
    {"list(string(2))", " ab cd ", DTR_STRING},
    {"or(wpakey, wepkey)", "ab de", DTR_STRING},
    {"or(integer, string)", "x", DTR_STRING},
    {"or(string, integer)", "5", DTR_STRING},
    {"and(string, integer)", "5", DTR_NUMBER},
    {"and(integer, string)", "5", DTR_STRING},
    {"not(phonedigit)", "abc", DTR_NONE},
    {"and(not(phonedigit), string)", "abc", DTR_STRING},
    {"or(and(string, integer), not('x'))", "y", DTR_STRING},
    {"neg(phonedigit)", "!*31#", DTR_STRING},
    {"neg(regex('!a'))", "!a", DTR_NONE},
    {"neg(string)", "!", DTR_STRING},
    {"neg(string)", "! \t", DTR_STRING},
    {"neg(string(1))", "!", DTR_NONE},
    {"neg(string(-1, 0))", "!", DTR_STRING},
    {"neg(string(0, -1))", "!", DTR_NONE},
    {"neg(minlength(0))", "!", DTR_STRING},
    {"neg(minlength(1))", "!", DTR_NONE},
    {"neg(maxlength(0))", "!", DTR_STRING},
    {"neg(maxlength(-1))", "!", DTR_STRING},
    {"neg(rangelength(0, 0))", "!", DTR_STRING},
    {"neg(rangelength(-5, 0))", "!", DTR_STRING},
    {"neg(rangelength(1, 5))", "!", DTR_NONE},
    {"neg(rangelength(0, -1))", "!", DTR_NONE},
    {"neg(hexstring)", "!", DTR_STRING},
    {"neg(hexstring(2))", "!", DTR_NONE},
    {"neg(hexstring(0, -1))", "!", DTR_NONE},
    {"neg(phonedigit)", "!", DTR_STRING},
    {"neg(regex(''))", "!", DTR_STRING},
    {"neg(regex('a*'))", "!", DTR_STRING},
    {"neg(regex('a'))", "!", DTR_NONE},
    {"neg(wpakey)", "!", DTR_NONE},
    {"neg(wepkey)", "!", DTR_NONE},
    {"neg(wepkey)", "!s:", DTR_NONE},
};

// Gives code that walks all tables a name to print before a failing row. text_test.cpp names the
// arrays directly instead, so a new table needs an entry here and a TEST there.
inline const case_table text_tables[] = {
    {"string", string_cases},         {"minlength", minlength_cases},
    {"maxlength", maxlength_cases},   {"rangelength", rangelength_cases},
    {"hexstring", hexstring_cases},   {"wpakey", wpakey_cases},
    {"wepkey", wepkey_cases},         {"phonedigit", phonedigit_cases},
    {"regex", regex_cases},           {"text engine", text_engine_cases},
};
