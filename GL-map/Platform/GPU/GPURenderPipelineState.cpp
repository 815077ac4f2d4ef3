#include "Platform/GPU/GPURenderPipelineState.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPULibrary.h"

#include <vector>

namespace qz {

namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    return std::string(log.data());
}

GLuint compile(const GPUFunction &function, std::string &error) {
    const GLuint shader =
        glCreateShader(function.stage == GPUShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const std::string source = function.compiledSource();
    const char *text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        error = function.name + " does not compile: " + infoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

struct AttributeFormat {
    GLint size;
};

AttributeFormat attributeFormat(GPUVertexFormat format) {
    switch (format) {
    case GPUVertexFormat::float2:
        return {2};
    case GPUVertexFormat::float3:
        return {3};
    case GPUVertexFormat::float4:
        break;
    }
    return {4};
}

} // namespace

GPURenderPipelineState::~GPURenderPipelineState() {
    auto device = device_.lock();
    if (!device || (program_ == 0 && vertexArray_ == 0))
        return;
    const GLuint program = program_;
    const GLuint vertexArray = vertexArray_;
    device->performOnGLThread([program, vertexArray] {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertexArray);
    });
}

std::shared_ptr<GPURenderPipelineState>
GPURenderPipelineState::make(const std::shared_ptr<GPUDevice> &device,
                             const GPURenderPipelineDescriptor &descriptor, std::string &error) {
    if (!descriptor.vertexFunction || !descriptor.fragmentFunction) {
        error = descriptor.label + ": a vertex and a fragment function are needed";
        return nullptr;
    }
    const GLuint vertexShader = compile(*descriptor.vertexFunction, error);
    if (!vertexShader)
        return nullptr;
    const GLuint fragmentShader = compile(*descriptor.fragmentFunction, error);
    if (!fragmentShader) {
        glDeleteShader(vertexShader);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = descriptor.label + " does not link: " + infoLog(program, true);
        glDeleteProgram(program);
        return nullptr;
    }

    auto pipeline = std::shared_ptr<GPURenderPipelineState>(new GPURenderPipelineState());
    pipeline->device_ = device;
    pipeline->label_ = descriptor.label;
    pipeline->blendingEnabled_ = descriptor.blendingEnabled;
    pipeline->vertexDescriptor_ = descriptor.vertexDescriptor;
    pipeline->program_ = program;
    device->setObjectLabel(GL_PROGRAM_KHR, program, descriptor.label);

    glGenVertexArrays(1, &pipeline->vertexArray_);
    if (descriptor.vertexDescriptor) {
        const GPUVertexDescriptor &layout = *descriptor.vertexDescriptor;
        glBindVertexArray(pipeline->vertexArray_);
        for (std::size_t i = 0; i < layout.attributeCount; ++i) {
            const GPUVertexAttribute &attribute = layout.attributes[i];
            const GLuint location = static_cast<GLuint>(i);
            glEnableVertexAttribArray(location);
            glVertexAttribFormat(location, attributeFormat(attribute.format).size, GL_FLOAT, GL_FALSE,
                                 static_cast<GLuint>(attribute.offset));
            glVertexAttribBinding(location, static_cast<GLuint>(attribute.bufferIndex));
        }
        glVertexBindingDivisor(0, 0);
        glBindVertexArray(0);
    }
    QZ_GL_CHECK("make pipeline");
    return pipeline;
}

} // namespace qz
