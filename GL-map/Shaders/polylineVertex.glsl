// Screen-width ribbons. Every point of a line comes as two identical vertices; the vertex index tells
// the side (even: left of the direction of travel, odd: right) and whether the vertex starts its
// quad (it then leans on the next point) or ends it (on the previous point). Corners are mitred.

layout(std430, binding = 0) readonly buffer PolylineVertexBuffer {
    PolylineMeshVertex vertices[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);
layout(std140, binding = 2) uniform PolylineWidthBlock {
    float lineWidth; // viewport points
};

layout(location = 0) out vec4 vColor;
layout(location = 1) out float vEdgeDistance;
layout(location = 2) flat out float vHalfWidth;
LOGARITHMIC_DEPTH_VARYINGS;

// Points closer to the eye plane than this (clip w) are moved along their segment onto it.
const float MIN_CLIP_W = 1.0e-4;
// Extra ribbon width, in points, that the fragment shader fades out for antialiasing.
const float EDGE_FEATHER = 1.0;
// Limits the spike of a mitre at a sharp turn.
const float MAX_MITER_SCALE = 4.0;
// Lines drawn on the ground must win against the tiles below them.
const float LINE_DEPTH_PULL = 1.0e-3;

vec4 clipPosition(vec3 high, vec3 low) {
    vec3 eyeOffset = relativeToEye(high, low, camera.positionHigh, camera.positionLow);
    return camera.projModelViewRTEMat * vec4(pullTowardsEye(eyeOffset, LINE_DEPTH_PULL), 1.0);
}

// The point of the segment from `point` towards `anchor` that lies just in front of the eye.
vec4 inFrontOfEye(vec4 point, vec4 anchor) {
    if (point.w >= MIN_CLIP_W || anchor.w <= point.w) {
        return point;
    }
    return mix(point, anchor, (MIN_CLIP_W - point.w) / (anchor.w - point.w));
}

vec2 toScreen(vec4 clip) {
    return clip.xy / clip.w * camera.viewportSize * 0.5;
}

vec2 directionOrZero(vec2 v) {
    float len = length(v);
    return len > 1.0e-6 ? v / len : vec2(0.0);
}

vec2 leftNormal(vec2 direction) {
    return vec2(-direction.y, direction.x);
}

void main() {
    PolylineMeshVertex vertex = vertices[QZ_VERTEX_ID];
    float side = (QZ_VERTEX_ID & 1) == 0 ? 1.0 : -1.0;
    bool startsQuad = (QZ_VERTEX_ID & 2) == 0;

    vec4 prev = clipPosition(vertex.prevPosHigh, vertex.prevPosLow);
    vec4 curr = clipPosition(vertex.currPosHigh, vertex.currPosLow);
    vec4 next = clipPosition(vertex.nextPosHigh, vertex.nextPosLow);

    curr = inFrontOfEye(curr, startsQuad ? next : prev);
    prev = inFrontOfEye(prev, curr);
    next = inFrontOfEye(next, curr);

    vHalfWidth = 0.5 * lineWidth;
    vColor = vertex.color;
    vDepthScale = logarithmicDepthScale(camera.far);
    if (curr.w < MIN_CLIP_W) {
        // The whole segment is behind the eye: collapse it outside the clip volume.
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
        vClipW = 1.0;
        vEdgeDistance = 0.0;
        return;
    }

    vec2 screen = toScreen(curr);
    vec2 incoming = directionOrZero(screen - toScreen(prev));
    vec2 outgoing = directionOrZero(toScreen(next) - screen);
    if (incoming == vec2(0.0)) {
        incoming = outgoing;
    }
    if (outgoing == vec2(0.0)) {
        outgoing = incoming;
    }

    vec2 offset = vec2(0.0);
    float halfExtent = vHalfWidth + EDGE_FEATHER;
    if (incoming != vec2(0.0)) {
        vec2 segmentNormal = leftNormal(startsQuad ? outgoing : incoming);
        vec2 miter = leftNormal(directionOrZero(incoming + outgoing));
        if (miter == vec2(0.0)) {
            miter = segmentNormal;
        }
        float miterScale = min(1.0 / max(dot(miter, segmentNormal), 1.0e-3), MAX_MITER_SCALE);
        offset = miter * (side * halfExtent * miterScale);
    }

    vec4 clip = curr + vec4(offset / (camera.viewportSize * 0.5) * curr.w, 0.0, 0.0);
    gl_Position = sceneClipPosition(clip, camera.near, camera.far);
    vClipW = curr.w;
    vEdgeDistance = side * halfExtent;
}
