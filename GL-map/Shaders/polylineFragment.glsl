// Ribbon with antialiased edges: coverage falls off over one pixel at the line's nominal width.

layout(location = 0) in vec4 vColor;
layout(location = 1) in float vEdgeDistance;
layout(location = 2) flat in float vHalfWidth;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    float pointsPerPixel = max(fwidth(vEdgeDistance), 1.0e-4);
    float coverage = clamp((vHalfWidth - abs(vEdgeDistance)) / pointsPerPixel + 0.5, 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
