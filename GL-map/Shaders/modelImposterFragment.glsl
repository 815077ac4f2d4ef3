// Imposter: the diffuse texture with plain lighting; transparent texels are cut out.

CAMERA_BLOCK(CameraFragmentBlock, 8);
layout(binding = 0) uniform sampler2D diffuseTexture;

layout(location = 0) in vec2 vUV;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec3 vEyeOffset;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

const float ALPHA_CUTOFF = 0.5;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    vec4 diffuse = texture(diffuseTexture, vUV);
    if (diffuse.a < ALPHA_CUTOFF) {
        discard;
    }
    vec3 toEye = normalize(-vEyeOffset);
    vec3 normal = normalize(vNormal);
    normal = dot(normal, toEye) < 0.0 ? -normal : normal;
    vec3 up = normalize(vEyeOffset + camera.position);
    fragColor = vec4(shadeSolid(diffuse.rgb, normal, toEye, up, camera.light, 16.0), 1.0);
}
