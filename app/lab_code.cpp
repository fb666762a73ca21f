/*
 * Turns a Run command's name into the place of its machine code, by comparing strings and giving
 * lab::CodeAt an address. On x86 the Asm and MMX commands start at labels in the assembler code,
 * elsewhere at the functions themselves.
 */
#include "app/lab_code.h"

#include "core/portable_kernels.h"
#include "core/processor.h"
#include "lab/session/subject_code.h"

#if defined(__x86_64__) || defined(__i386__)
// The global labels at the head of the two loops (core/processor.cpp).
extern "C" const unsigned char AddSaturateAsmLoop[];
// Declared as an array, so that the name itself yields the label's address and nothing is loaded
// from it.
extern "C" const unsigned char AddSaturateMmxLoop[];
#endif

namespace {

template <typename Fn>
const void* CodeAddress(Fn* fn)
{
    return reinterpret_cast<const void*>(fn);
}

}  // namespace

lab::CodeSpan CommandCode(const std::string& command)
{
    if (command == "Run Basic")
        return lab::CodeAt(CodeAddress(&RunBasicKernel));
    if (command == "Run Optimise")
        return lab::CodeAt(CodeAddress(&RunOptimiseKernel));
#if defined(__x86_64__) || defined(__i386__)
    if (command == "Run Asm")
        return lab::CodeAt(AddSaturateAsmLoop);
    if (command == "Run MMX")
        return lab::CodeAt(AddSaturateMmxLoop);
#else
    if (command == "Run Asm")
        return lab::CodeAt(CodeAddress(&AddSaturateAsm));
    if (command == "Run MMX")
        return lab::CodeAt(CodeAddress(&AddSaturateMmx));
#endif
    return {};
}
