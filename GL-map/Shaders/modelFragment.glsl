// Aircraft surface: diffuse texture, the airline colour where the mask says so, optional normal map,
// lit by the sun with a hemisphere ambient and a glossy highlight.

#define HAS_NORMAL_MAP FUNCTION_CONSTANT_0
#define HAS_MASK FUNCTION_CONSTANT_1

CAMERA_BLOCK(CameraFragmentBlock, 8);
layout(binding = 0) uniform sampler2D diffuseTexture;
#if HAS_MASK
layout(binding = 1) uniform sampler2D maskTexture;
#endif
#if HAS_NORMAL_MAP
layout(binding = 2) uniform sampler2D normalTexture;
#endif

layout(location = 0) in vec2 vUV;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec3 vEyeOffset;
layout(location = 3) flat in vec3 vTintColor;
#if HAS_NORMAL_MAP
layout(location = 4) in vec3 vTangent;
#endif
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

const float SHININESS = 48.0;
const float ALPHA_CUTOFF = 0.1;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    vec4 diffuse = texture(diffuseTexture, vUV);
    if (diffuse.a < ALPHA_CUTOFF) {
        discard;
    }
    vec3 albedo = diffuse.rgb;
#if HAS_MASK
    // The mask marks the livery; it takes the airline colour, keeping the texture's shading.
    float livery = texture(maskTexture, vUV).r;
    float shade = clamp(dot(albedo, vec3(0.299, 0.587, 0.114)) * 1.15, 0.0, 1.0);
    albedo = mix(albedo, vTintColor * shade, livery);
#endif

    vec3 normal = normalize(vNormal);
#if HAS_NORMAL_MAP
    vec3 tangent = normalize(vTangent - normal * dot(normal, vTangent));
    vec3 bitangent = cross(normal, tangent);
    vec3 perturbed = texture(normalTexture, vUV).xyz * 2.0 - 1.0;
    normal = normalize(mat3(tangent, bitangent, normal) * perturbed);
#endif

    vec3 toEye = normalize(-vEyeOffset);
    vec3 up = normalize(vEyeOffset + camera.position);
    fragColor = vec4(shadeSolid(albedo, normal, toEye, up, camera.light, SHININESS), 1.0);
}
