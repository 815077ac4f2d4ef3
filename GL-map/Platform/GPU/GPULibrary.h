#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qz {

enum class GPUShaderStage { vertex, fragment };

// One shader function: its source and the values of the two Boolean function constants.
struct GPUFunction {
    std::string name;
    GPUShaderStage stage = GPUShaderStage::vertex;
    std::string source;
    bool constant0 = false;
    bool constant1 = false;
    bool reversedDepth = false;
    // The library's shared declarations, compiled ahead of every function.
    std::shared_ptr<const std::string> prelude;

    // The complete GLSL ES 3.10 text: version, constants, stage, precision, prelude, body.
    std::string compiledSource() const;
};

// The engine's shader functions by name. A name ending in "Vertex" is a vertex function,
// one ending in "Fragment" a fragment function.
class GPULibrary {
public:
    GPULibrary(std::map<std::string, std::string> sources, std::string prelude);

    // Loads the sources embedded at build time, or the `.glsl` files of the folder named by the
    // QZ_SHADER_PATH environment variable (for shader development without rebuilding).
    static std::optional<GPULibrary> loadDefault(std::string &error);

    std::shared_ptr<GPUFunction> newFunction(const std::string &name) const;
    std::shared_ptr<GPUFunction> newFunction(const std::string &name, bool constant0, bool constant1) const;
    const std::string &prelude() const { return *prelude_; }
    // Functions compile with QZ_REVERSED_DEPTH 1: clip depth from 1 at the near plane to 0 at the far.
    void setReversedDepth(bool reversed) { reversedDepth_ = reversed; }

private:
    std::map<std::string, std::string> sources_;
    std::shared_ptr<const std::string> prelude_;
    bool reversedDepth_ = false;
};

} // namespace qz
