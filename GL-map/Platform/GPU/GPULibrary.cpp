/*
 * Turns named shader texts into function objects that hold what a compile needs. loadDefault fills
 * a map from name to text, takes the shared prelude out of it and builds the library from the two.
 * newFunction then looks a name up, derives the stage from its ending and copies in the library's
 * current settings. compiledSource joins those pieces into one text when a program is built.
 */
#include "Platform/GPU/GPULibrary.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace qz {

// Generated at build time from GL-map/Shaders/*.glsl.
const std::vector<std::pair<std::string_view, std::string_view>> &embeddedShaderSources();

namespace {

constexpr std::string_view PRELUDE_NAME = "Common";

bool endsWith(const std::string &text, std::string_view suffix) {
    // The size test comes first so that the subtraction cannot wrap: "Sky" is 3 long, "Vertex" 6.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string GPUFunction::compiledSource() const {
    std::ostringstream text;
    text << "#version 310 es\n"
         << "#define FUNCTION_CONSTANT_0 " << (constant0 ? 1 : 0) << "\n"
         << "#define FUNCTION_CONSTANT_1 " << (constant1 ? 1 : 0) << "\n"
         << "#define QZ_REVERSED_DEPTH " << (reversedDepth ? 1 : 0) << "\n"
         << (stage == GPUShaderStage::vertex ? "#define QZ_VERTEX_SHADER\n" : "#define QZ_FRAGMENT_SHADER\n")
         << "precision highp float;\nprecision highp int;\n"
         << "precision highp sampler2D;\nprecision highp samplerCube;\n"
         << (prelude ? *prelude : std::string()) << "\n#line 1 1\n"
         << source;
    return text.str();
}

GPULibrary::GPULibrary(std::map<std::string, std::string> sources, std::string prelude)
    : sources_(std::move(sources)), prelude_(std::make_shared<const std::string>(std::move(prelude))) {}

std::optional<GPULibrary> GPULibrary::loadDefault(std::string &error) {
    std::map<std::string, std::string> sources;
    if (const char *folder = std::getenv("QZ_SHADER_PATH"); folder && *folder) {
        std::error_code ec;
        // A folder that cannot be opened sets ec and gives an empty range, so the check after the
        // loop reports it.
        for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().extension() != ".glsl")
                continue;
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            sources[entry.path().stem().string()] = text.str();
        }
        if (ec) {
            error = "cannot read the shader folder " + std::string(folder) + ": " + ec.message();
            return std::nullopt;
        }
    } else {
        for (const auto &[name, source] : embeddedShaderSources())
            sources.emplace(std::string(name), std::string(source));
    }
    auto prelude = sources.find(std::string(PRELUDE_NAME));
    if (prelude == sources.end()) {
        error = "the shader library has no Common.glsl prelude";
        return std::nullopt;
    }
    // Moved out before the erase destroys it; once erased, the prelude cannot be asked for as a
    // function.
    std::string preludeText = std::move(prelude->second);
    sources.erase(prelude);
    return GPULibrary(std::move(sources), std::move(preludeText));
}

std::shared_ptr<GPUFunction> GPULibrary::newFunction(const std::string &name) const {
    return newFunction(name, false, false);
}

std::shared_ptr<GPUFunction> GPULibrary::newFunction(const std::string &name, bool constant0,
                                                     bool constant1) const {
    auto found = sources_.find(name);
    if (found == sources_.end())
        return nullptr;
    auto function = std::make_shared<GPUFunction>();
    function->name = name;
    // A known name with neither ending, such as "Sky", also gives null.
    if (endsWith(name, "Vertex"))
        function->stage = GPUShaderStage::vertex;
    else if (endsWith(name, "Fragment"))
        function->stage = GPUShaderStage::fragment;
    else
        return nullptr;
    function->source = found->second;
    function->constant0 = constant0;
    function->constant1 = constant1;
    function->prelude = prelude_;
    // Copied now, so a later setReversedDepth does not reach functions already made.
    function->reversedDepth = reversedDepth_;
    return function;
}

} // namespace qz
