#include "lab/kernels/user_kernel.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace lab {

namespace {

// dlerror's text starts with the path again ("/x/k.so: invalid ELF header"):
// keep only what it says about the file.
std::string Reason(const char* text, const std::string& path)
{
    std::string s = text ? text : "unknown error";
    if (s.compare(0, path.size() + 2, path + ": ") == 0)
        s.erase(0, path.size() + 2);
    return s;
}

}  // namespace

LoadedKernel NameUserKernel(const std::string& request)
{
    LoadedKernel named;
    // PATH[:SYMBOL]: the symbol is what follows the last colon, unless that
    // looks like part of a path.
    std::string path = request, symbol = kDefaultKernelSymbol;
    const std::size_t colon = request.rfind(':');
    if (colon != std::string::npos && colon + 1 < request.size() && request.find('/', colon) == std::string::npos) {
        path = request.substr(0, colon);
        symbol = request.substr(colon + 1);
    }
    named.kernel.how = path;

    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        named.error = path + ": " + std::strerror(errno);
        return named;
    }
    if (!S_ISREG(st.st_mode)) {
        named.error = path + " is not a shared library (not a regular file)";
        return named;
    }
    const std::string file = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    named.kernel.title = symbol + " from " + file;
    // A symbol that is also the name of a built-in routine gets its file's name in front.
    named.kernel.name = BuiltinKernel(symbol) ? QualifiedKernelName(named) : symbol;
    return named;
}

std::string KernelRequest(const std::string& path, const std::string& symbol)
{
    if (!symbol.empty())
        return path + ":" + symbol;
    // The path alone, as it was given, unless its file's name has a colon
    // that would be read as the start of a symbol.
    const std::size_t slash = path.rfind('/');
    const bool colon = path.find(':', slash == std::string::npos ? 0 : slash) != std::string::npos;
    return colon ? path + ":" + kDefaultKernelSymbol : path;
}

std::string KernelSymbol(const LoadedKernel& named)
{
    const std::string& title = named.kernel.title;
    return title.substr(0, title.rfind(" from "));
}

std::string QualifiedKernelName(const LoadedKernel& named)
{
    const std::string& path = named.kernel.how;
    const std::size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1) + ":" + KernelSymbol(named);
}

LoadedKernel LoadUserKernel(const std::string& request)
{
    LoadedKernel loaded = NameUserKernel(request);
    if (!loaded.ok())
        return loaded;
    const std::string& path = loaded.kernel.how;
    const std::string symbol = KernelSymbol(loaded);
    // dlopen looks in the system's folders for a name without a slash.
    const std::string open = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    void* library = dlopen(open.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.error = path + " is not a shared library that can be loaded (" + Reason(dlerror(), open) + ")";
        return loaded;
    }
    dlerror();
    void* address = dlsym(library, symbol.c_str());
    const char* err = dlerror();
    if (err || !address) {
        loaded.error = path + " has no function named " + symbol;
        dlclose(library);
        return loaded;
    }
    loaded.kernel.fn = reinterpret_cast<KernelFn>(address);
    return loaded;  // the library stays loaded for the life of the process
}

}  // namespace lab
