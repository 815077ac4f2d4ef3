// Translucent disc texture, lit from whichever side faces the viewer.

CAMERA_BLOCK(CameraFragmentBlock, 8);
layout(binding = 0) uniform sampler2D attachmentTexture;

layout(location = 0) in vec2 vUV;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec3 vEyeOffset;

layout(location = 0) out vec4 fragColor;

void main() {
    vec4 disc = texture(attachmentTexture, vUV);
    vec3 toEye = normalize(-vEyeOffset);
    vec3 normal = normalize(vNormal);
    normal = dot(normal, toEye) < 0.0 ? -normal : normal;
    vec3 up = normalize(vEyeOffset + camera.position);
    fragColor = vec4(shadeSolid(disc.rgb, normal, toEye, up, camera.light, 8.0), disc.a);
}
