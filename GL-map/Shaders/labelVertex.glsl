// Label glyph, icon and pin quads in viewport points. The pass parameters (outline or fill, edge and
// smoothing) come with the draw and travel on to the fragment shader.

layout(std430, binding = 0) readonly buffer LabelVertexBuffer {
    LabelVertex vertices[];
};
layout(std140, binding = 1) uniform LabelBlock {
    LabelUniforms label;
};
CAMERA_BLOCK(CameraVertexBlock, 2);

layout(location = 0) out vec2 vUV;
layout(location = 1) out vec4 vTextColor;
layout(location = 2) out vec4 vOutlineColor;
layout(location = 3) flat out vec3 vPass; // stroke flag, edge, smoothing

void main() {
    LabelVertex vertex = vertices[QZ_VERTEX_ID];
    gl_Position = camera.orthoPixelMat * vec4(vertex.position, 0.0, 1.0);
    gl_Position.z = OVERLAY_CLIP_Z * gl_Position.w;
    vUV = vertex.uv;
    vTextColor = vertex.textColor;
    vOutlineColor = vertex.outlineColor;
    // Bool in the low byte; the padding bytes after it carry nothing.
    float isStroke = (label.isStroke & 0xFFu) != 0u ? 1.0 : 0.0;
    vPass = vec3(isStroke, label.sdfBuffer, label.gamma);
}
