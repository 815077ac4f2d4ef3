/*
 * Compiles and links shader functions into GL programs and records the vertex layout in a vertex
 * array. make does this once per pipeline and returns null with an error text on failure;
 * glPositionCaptureProgram later links the same vertex function again with an empty fragment
 * stage. Each program has its own draw base, and setDrawBase remembers the last values sent to
 * each so that unchanged ones cost no GL call. All of this needs the GL thread.
 */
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
    // The reported length counts the terminating zero and is 0 without a log; one zeroed byte then
    // still gives a valid empty string.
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
    // GL copies the text here, so source need only live until this call returns.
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

// Links the two stages; with `captureClipPositions`, gl_Position goes to transform feedback.
GLuint link(const GPUFunction &vertex, const GPUFunction &fragment, bool captureClipPositions,
            const std::string &label, std::string &error) {
    const GLuint vertexShader = compile(vertex, error);
    if (!vertexShader)
        return 0;
    const GLuint fragmentShader = compile(fragment, error);
    if (!fragmentShader) {
        glDeleteShader(vertexShader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    // Captured outputs take effect only at the next link, so they are named before glLinkProgram.
    if (captureClipPositions) {
        const char *varyings[] = {"gl_Position"};
        glTransformFeedbackVaryings(program, 1, varyings, GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program);
    // Shaders still attached are only marked for deletion and go away with the program.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = label + " does not link: " + infoLog(program, true);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Gives -1 when the linked program has no active uniform of this name, which setDrawBase takes as
// nothing to set.
int drawBaseLocation(GLuint program) {
    return glGetUniformLocation(program, "qzDrawBase");
}

} // namespace

std::shared_ptr<GPURenderPipelineState>
GPURenderPipelineState::make(const std::shared_ptr<GPUDevice> &device,
                             const GPURenderPipelineDescriptor &descriptor, std::string &error) {
    device->assertGLThread();
    if (!descriptor.vertexFunction || !descriptor.fragmentFunction) {
        error = descriptor.label + ": a vertex and a fragment function are needed";
        return nullptr;
    }
    const GLuint program =
        link(*descriptor.vertexFunction, *descriptor.fragmentFunction, false, descriptor.label, error);
    if (!program)
        return nullptr;

    auto pipeline = std::shared_ptr<GPURenderPipelineState>(new GPURenderPipelineState());
    pipeline->device_ = device;
    pipeline->label_ = descriptor.label;
    pipeline->blendingEnabled_ = descriptor.blendingEnabled;
    pipeline->vertexDescriptor_ = descriptor.vertexDescriptor;
    pipeline->vertexFunction_ = descriptor.vertexFunction;
    pipeline->program_ = GLHandle(device, GLObjectType::program, program);
    pipeline->drawBase_.location = drawBaseLocation(program);
    device->setObjectLabel(GL_PROGRAM_KHR, program, descriptor.label);

    pipeline->vertexArray_ = GLHandle::generate(device, GLObjectType::vertexArray);
    if (descriptor.vertexDescriptor) {
        const GPUVertexDescriptor &layout = *descriptor.vertexDescriptor;
        glBindVertexArray(pipeline->vertexArray_.name());
        for (std::size_t i = 0; i < layout.attributeCount; ++i) {
            const GPUVertexAttribute &attribute = layout.attributes[i];
            const GLuint location = static_cast<GLuint>(i);
            // The position in the descriptor is the shader location: attribute 2 feeds location 2.
            // Only format, offset and binding index are recorded here; buffers and strides are
            // bound separately.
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

unsigned GPURenderPipelineState::glPositionCaptureProgram() {
    // A failed link is remembered, so it is not tried again at each call.
    if (captureProgram_ || captureProgramFailed_)
        return captureProgram_.name();
    // The pipeline holds its device weakly; once that is gone no capture program can be made.
    auto device = device_.lock();
    if (!device)
        return 0;
    device->assertGLThread();
    GPUFunction fragment;
    fragment.name = "positionCaptureFragment";
    fragment.stage = GPUShaderStage::fragment;
    // OpenGL ES links no vertex stage without a fragment stage, so an empty one completes the
    // program.
    fragment.source = "void main() {}\n";
    fragment.reversedDepth = vertexFunction_->reversedDepth;
    fragment.prelude = vertexFunction_->prelude;
    std::string error;
    const GLuint program = link(*vertexFunction_, fragment, true, label_ + " (Position Capture)", error);
    captureProgramFailed_ = program == 0;
    if (!program)
        return 0;
    captureProgram_ = GLHandle(device, GLObjectType::program, program);
    captureDrawBase_.location = drawBaseLocation(program);
    return program;
}

bool GPURenderPipelineState::setDrawBase(unsigned program, int baseVertex, int baseInstance) {
    // Uniform values belong to a program, so each has its own record; a name other than the main
    // program's selects the capture record.
    DrawBase &base = program == program_.name() ? drawBase_ : captureDrawBase_;
    // Both records start at 0, 0, the value GL gives uniforms at link. With the uniform present, a
    // first call with 0, 0 returns false, one with 12, 0 uploads and returns true, and repeating
    // it returns false.
    if (base.location < 0 || (base.baseVertex == baseVertex && base.baseInstance == baseInstance))
        return false;
    base.baseVertex = baseVertex;
    base.baseInstance = baseInstance;
    glProgramUniform2i(program, base.location, baseVertex, baseInstance);
    return true;
}

} // namespace qz
