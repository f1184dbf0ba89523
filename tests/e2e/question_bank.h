#pragma once
// What a question's content modules show, read from the same question bank
// that lumora-pack builds them from.
#include "e2e_fixture.h"
#include "lumora-pack/bank_parser.h"

namespace lumora::e2e {

// The bank's entry for question n of the term; a test failure when it has none.
const pack::BankQuestion& bankQuestion(const MathTerm& term, int n);

}  // namespace lumora::e2e
