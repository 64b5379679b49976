// libFuzzer target: every input is read as both field grammars and checked
// as the suite's bounded random test checks it (tests/field_grammar_check.h).
// A failure aborts with the text and what went wrong; sanitizers catch the rest.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "field_grammar_check.h"
#include "settings/printable_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [grammar, failure] : {std::pair{"integer", virelle::testing::check_integer_text(text)},
                                           std::pair{"real", virelle::testing::check_real_text(text)}}) {
        if (!failure.empty()) {
            std::fprintf(stderr, "%s field, text %s: %s\n", grammar, virelle::in_quotes(text).c_str(), failure.c_str());
            std::abort();
        }
    }
    return 0;
}
