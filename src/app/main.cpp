#include <cstdio>
#include <iostream>

#include "app/licence.h"

int main()
{
    const auto licence = virelle::read_licence_beside_program();
    if (!licence.ok) {
        std::cerr << "virelle: " << licence.error << '\n';
        return 1;
    }
    std::cout << licence.text << '\n' << std::flush;
    return 0;
}
