// The reader of saved runs under libFuzzer: every input is either read as
// what can be or refused in one line of the reader's own (json_shapes.h), and
// never crashes, hangs or exhausts memory. Built only by clang (make fuzz);
// QUORVEX_WRITE_SHAPES=FOLDER writes the shapes that broke the reader before
// into FOLDER as the corpus to start from, and ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "json_shapes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("QUORVEX_WRITE_SHAPES");
    if (!folder)
        return 0;
    int n = 0;
    for (const lab_test::Shape& shape : lab_test::Shapes()) {
        std::string name;
        for (const char c : shape.what)
            name += c == ' ' || c == '\'' ? '-' : c;
        std::ofstream(std::string(folder) + "/" + std::to_string(++n) + "-" + name + ".json", std::ios::binary)
            << shape.text;
    }
    std::printf("%d shapes written to %s\n", n, folder);
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = lab_test::FaultOf(lab::FromJson(std::string(reinterpret_cast<const char*>(data), size)));
    if (!fault.empty()) {
        std::fprintf(stderr, "results_json_fuzzer: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
