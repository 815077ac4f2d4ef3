// Polygons take the globe's day and night light of the place they stand on. Each face is shaded
// flat by its own plane, so the walls of a prism stand apart from each other and from its roof.

CAMERA_BLOCK(CameraFragmentBlock, 8);

layout(location = 0) in vec4 vColor;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec3 vEyeOffset;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    vec3 toEye = normalize(-vEyeOffset);
    vec3 faceNormal = cross(dFdx(vEyeOffset), dFdy(vEyeOffset));
    vec3 normal = dot(faceNormal, faceNormal) > 0.0 ? normalize(faceNormal) : normalize(vNormal);
    normal = dot(normal, toEye) < 0.0 ? -normal : normal;
    vec3 up = normalize(vEyeOffset + camera.position);

    float facing = 0.8 + 0.2 * max(dot(normal, camera.light.direction), 0.0);
    fragColor = vec4(vColor.rgb * globeLight(up, camera.light) * facing, vColor.a);
}
