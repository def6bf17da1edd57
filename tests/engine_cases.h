// Cases for literals and combinators, shared by the evaluator's tests and
// the trace's.
#pragma once

#include "tests/case_table.h"

// Rows of an expression, the value tested against it and the result code it must give, with
// DTR_NONE for a refusal. Number literals compare by numeric value, so 16 takes "0x10", and blanks
// may lead but not trail; nan equals nothing, itself included. String literals must match the
// whole value, case included, and a backslash in them just keeps the next character: \n stands for
// the letter n. The combinator rows build on these two literals to show which code survives, and
// engine_tables gives both arrays a name.
inline const check_case literal_cases[] = {
    {"5", "5", DTR_NUMBER},      {"5", "5.0", DTR_NUMBER},   {"5", " 5", DTR_NUMBER},
    {"5", "+5", DTR_NUMBER},     {"5", "0x5", DTR_NUMBER},   {"5", "5e0", DTR_NUMBER},
    {"5", "5 ", DTR_NONE},       {"5", "5x", DTR_NONE},      {"0", "-0", DTR_NUMBER},
    {"inf", "INFINITY", DTR_NUMBER}, {"-inf", "-inf", DTR_NUMBER}, {"inf", "-inf", DTR_NONE},
    {"16", "0x10", DTR_NUMBER},  {"nan", "nan", DTR_NONE},   {"nan", "x", DTR_NONE},
    {"'abc'", "abc", DTR_STRING}, {"'abc'", "ab", DTR_NONE}, {"'abc'", "abcd", DTR_NONE},
    {"'abc'", "ABC", DTR_NONE},  {"'abc'", "abc'", DTR_NONE},
    {"'a\\'b'", "a'b", DTR_STRING}, {"'a\\'b'", "a\\'b", DTR_NONE},
    {"'a\\\\b'", "a\\b", DTR_STRING}, {"'a\\nb'", "anb", DTR_STRING},
    {"'a\\,b'", "a,b", DTR_STRING}, {"\"a'b\"", "a'b", DTR_STRING},
    {"''", "x", DTR_NONE},
};

// A comma at the top level works like or. Success alone gives no code: not('x') accepts "y" but
// records nothing, so the result is DTR_NONE until another check records one. In or(and(5, 'x'),
// not('y')) on "5", 5 records DTR_NUMBER, 'x' fails the and, and not('y') succeeds without a code,
// so DTR_NUMBER stays. neg and list use their first argument only, and a later argument of and
// sees the full value again.
inline const check_case combinator_cases[] = {
    {"", "x", DTR_NONE},
    {"or()", "x", DTR_NONE},
    {"and()", "x", DTR_NONE},
    {"not()", "x", DTR_NONE},
    {"neg()", "x", DTR_NONE},
    {"list()", "x", DTR_NONE},
    {"'x', 5", "5", DTR_NUMBER},
    {"5, 'x'", "x", DTR_STRING},
    {"or('x', 5)", "5", DTR_NUMBER},
    {"or('on', 'off')", "on", DTR_STRING},
    {"or('on', 'off')", "of", DTR_NONE},
    {"and('x', 'x')", "x", DTR_STRING},
    {"and('x', 'y')", "x", DTR_NONE},
    {"and(5, 'x')", "5", DTR_NONE},
    {"not('x')", "y", DTR_NONE},
    {"not('x')", "x", DTR_NONE},
    {"and(not('x'), 'y')", "y", DTR_STRING},
    // The code recorded last wins, even inside a failed alternative.
    {"or(and(5, 'x'), not('y'))", "5", DTR_NUMBER},
    {"or(not('x'), 5)", "5", DTR_NONE},
    {"and(5, not('6'))", "5", DTR_NUMBER},
    // neg strips one "!" and the white space after it.
    {"neg('x')", "!x", DTR_STRING},
    {"neg('x')", "! \t x", DTR_STRING},
    {"neg('x')", "x", DTR_STRING},
    {"neg('x')", "!!x", DTR_NONE},
    {"neg('!x')", "!x", DTR_NONE},
    {"neg('')", "!", DTR_STRING},
    {"neg('')", "! ", DTR_STRING},
    {"neg(5, 'x')", "x", DTR_NONE},
    {"neg(list(5))", "!", DTR_NONE},
    {"and(neg('x'), '!x')", "!x", DTR_STRING},
    // list splits at spaces and tabs only.
    {"list(5)", "5 5\t5", DTR_NUMBER},
    {"list(5)", "  5\t5  ", DTR_NUMBER},
    {"list(5)", "5 x 5", DTR_NONE},
    {"list(5)", "5,5", DTR_NONE},
    {"list(5)", "5\n5", DTR_NONE},
    {"list(5)", " \t ", DTR_NONE},
    {"list(5, 'x')", "5 5", DTR_NUMBER},
    {"list('x', 5)", "5 5", DTR_NONE},
    {"list(list(5))", "5 x", DTR_NONE},
    {"list(or('a', 'b'))", "a b a", DTR_STRING},
    {"and(list('a'), 'a a')", "a a", DTR_STRING},
    {"list(neg('a'))", "!a a", DTR_STRING},
    // Dropped elements: the rest is still evaluated.
    {"5, or(1,2", "5", DTR_NUMBER},
};

// The tests in evaluator_test.cpp pass the arrays by name, so a new array listed only here is not
// run by them.
inline const case_table engine_tables[] = {
    {"literals", literal_cases},
    {"combinators", combinator_cases},
};
