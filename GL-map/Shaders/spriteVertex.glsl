// Screen-space sprite quad in viewport points.

layout(std430, binding = 0) readonly buffer SpriteVertexBuffer {
    SpriteVertex vertices[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);

layout(location = 0) out vec2 vUV;

void main() {
    SpriteVertex vertex = vertices[QZ_VERTEX_ID];
    gl_Position = camera.orthoPixelMat * vec4(vertex.position, 0.0, 1.0);
    gl_Position.z = OVERLAY_CLIP_Z * gl_Position.w;
    vUV = vertex.uv;
}
