#!/usr/bin/env bash
# Compiles every shader function exactly as the engine's shader library assembles it, links the pair
# of each pipeline, checks that paired stages agree on their varyings and keep to the binding ranges,
# and checks the byte layout of every record shared with the engine.
#
# Usage: validate-shaders.sh [SHADER_DIR]   (GLSLANG_VALIDATOR may name the validator binary)
# Prints "N passed, 0 failed" when everything holds; otherwise a one-line reason, the validator's
# log, and a non-zero exit status.

set -u

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shader_dir=${1:-"$script_dir/../GL-map/Shaders"}
validator=${GLSLANG_VALIDATOR:-glslangValidator}

passed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $1"
    if [ -n "${2:-}" ] && [ -s "$2" ]; then
        sed 's/^/    /' "$2"
    fi
    echo "$passed passed, 1 failed"
    exit 1
}

command -v "$validator" >/dev/null 2>&1 || fail "$validator not found (Debian package glslang-tools)"
[ -f "$shader_dir/Common.glsl" ] || fail "no Common.glsl in $shader_dir"

# Every function the renderer looks up.
functions=(
    mapTileVertex mapTileFragment mapPoleCapFragment skyboxVertex skyboxFragment
    polygonVertex polygonFragment flatShadedPolygonVertex flatShadedPolygonFragment
    polylineVertex polylineFragment polylineExtrusionVertex polylineExtrusionFragment
    atmosphereVertex atmosphereFragment modelVertex modelFragment modelImposterVertex
    modelImposterFragment modelAttachmentVertex modelAttachmentFragment arCameraPreviewVertex
    arCameraPreviewFragment arMapTileVertex arMapTileFragment arPointVertex arPointFragment
    spriteVertex spriteFragment labelVertex labelFragment labelIconFragment
)

# Label | vertex function | fragment function | function constants 0 and 1.
pipelines=(
    "Map Tiles|mapTileVertex|mapTileFragment|0 0"
    "Map Pole Cap|mapTileVertex|mapPoleCapFragment|0 0"
    "Skybox|skyboxVertex|skyboxFragment|0 0"
    "Polygon|polygonVertex|polygonFragment|0 0"
    "Polyline|polylineVertex|polylineFragment|0 0"
    "Polyline (Extrusion)|polylineExtrusionVertex|polylineExtrusionFragment|0 0"
    "Polygon (Flat Shaded)|flatShadedPolygonVertex|flatShadedPolygonFragment|0 0"
    "Sprite|spriteVertex|spriteFragment|0 0"
    "Label|labelVertex|labelFragment|0 0"
    "Label (Icon)|labelVertex|labelIconFragment|0 0"
    "Model|modelVertex|modelFragment|0 1"
    "Model (w/ Normal Map)|modelVertex|modelFragment|1 1"
    "Model (Imposter)|modelImposterVertex|modelImposterFragment|0 0"
    "Model Attachment|modelAttachmentVertex|modelAttachmentFragment|0 0"
    "Atmosphere|atmosphereVertex|atmosphereFragment|0 0"
    "AR Camera Preview|arCameraPreviewVertex|arCameraPreviewFragment|0 0"
    "AR Map Tile|arMapTileVertex|arMapTileFragment|0 0"
    "AR Point|arPointVertex|arPointFragment|0 0"
)

stage_of() {
    case "$1" in
    *Vertex) echo vert ;;
    *Fragment) echo frag ;;
    *) echo unknown ;;
    esac
}

# The source the engine's library compiles: version, function constants, depth convention, stage,
# precision, prelude, then the function with its lines counted from 1.
assemble() { # function constant0 constant1 reversed-depth [body-file]
    local stage
    stage=$(stage_of "$1")
    printf '#version 310 es\n#define FUNCTION_CONSTANT_0 %s\n#define FUNCTION_CONSTANT_1 %s\n' "$2" "$3"
    printf '#define QZ_REVERSED_DEPTH %s\n' "$4"
    if [ "$stage" = vert ]; then
        printf '#define QZ_VERTEX_SHADER\n'
    else
        printf '#define QZ_FRAGMENT_SHADER\n'
    fi
    printf 'precision highp float;\nprecision highp int;\nprecision highp sampler2D;\nprecision highp samplerCube;\n'
    cat "$shader_dir/Common.glsl"
    printf '\n#line 1 1\n'
    cat "${5:-$shader_dir/$1.glsl}"
}

constant_sets() {
    case "$1" in
    modelVertex | modelFragment) printf '0 1\n1 1\n' ;;
    *) printf '0 0\n' ;;
    esac
}

# One preprocessed declaration or statement per line, kept beside its source (never rewritten).
statements() {
    if [ ! -f "$1.statements" ]; then
        # shellcheck disable=SC2020 # one character each: newlines go, statement ends come
        "$validator" -E "$1" 2>/dev/null | tr '\n;{}' ' \n\n\n' >"$1.statements"
    fi
    cat "$1.statements"
}

# "location interpolation type name" of every located varying in direction $2 (in/out).
varyings() {
    statements "$1" |
        sed -nE "s/^[[:space:]]*layout[[:space:]]*\([[:space:]]*location[[:space:]]*=[[:space:]]*([0-9]+)[[:space:]]*\)[[:space:]]*((flat|smooth)[[:space:]]+)?$2[[:space:]]+([A-Za-z0-9_]+)[[:space:]]+([A-Za-z0-9_]+)[[:space:]]*$/\1 \3 \4 \5/p" |
        awk '{ if (NF == 3) print $1, "smooth", $2, $3; else print $1, $2, $3, $4 }' | sort
}

unlocated_varyings() {
    statements "$1" |
        grep -E '^[[:space:]]*((flat|smooth)[[:space:]]+)?(in|out)[[:space:]]+[A-Za-z0-9_]+[[:space:]]+[A-Za-z0-9_]+[[:space:]]*$'
}

# "binding kind name" of every uniform or storage block (kind: uniform or buffer).
blocks() {
    statements "$1" |
        sed -nE 's/^[[:space:]]*layout[[:space:]]*\(([^)]*)\)[[:space:]]*(readonly[[:space:]]+)?(uniform|buffer)[[:space:]]+([A-Za-z0-9_]+)[[:space:]]*$/\1|\3|\4/p' |
        while IFS='|' read -r qualifiers kind name; do
            binding=$(printf '%s' "$qualifiers" | sed -nE 's/.*binding[[:space:]]*=[[:space:]]*([0-9]+).*/\1/p')
            echo "${binding:-none} $kind $name"
        done
}

# Samplers without an explicit texture unit.
unbound_samplers() {
    statements "$1" | grep -E '(^|[[:space:]])uniform[[:space:]]+sampler' | grep -vE 'binding[[:space:]]*='
}

check_stage_rules() { # function file
    local function=$1 file=$2 stage binding kind name
    stage=$(stage_of "$function")
    unlocated=$(unlocated_varyings "$file")
    [ -z "$unlocated" ] || fail "$function: varying without an explicit location: $(echo "$unlocated" | head -1 | xargs)"
    [ -z "$(unbound_samplers "$file")" ] || fail "$function: sampler without a texture unit binding"
    duplicates=$(varyings "$file" "$([ "$stage" = vert ] && echo out || echo in)" | awk '{print $1}' | uniq -d)
    [ -z "$duplicates" ] || fail "$function: two varyings share location $duplicates"
    while read -r binding kind name; do
        [ -n "$name" ] || continue
        [ "$binding" != none ] || fail "$function: block $name has no binding"
        if [ "$stage" = vert ]; then
            [ "$binding" -le 7 ] || fail "$function: vertex block $name uses binding $binding (0-7 allowed)"
        else
            [ "$kind" = uniform ] || fail "$function: fragment stage declares storage block $name"
            if [ "$binding" -lt 8 ] || [ "$binding" -gt 15 ]; then
                fail "$function: fragment block $name uses binding $binding (8-15 allowed)"
            fi
        fi
    done < <(blocks "$file")
}

# 1. Every function exists and compiles on its own, with each set of function constants it is built with
# and in both depth conventions.
for function in "${functions[@]}"; do
    [ -f "$shader_dir/$function.glsl" ] || fail "missing shader function file $function.glsl"
done
sources=()
for file in "$shader_dir"/*Vertex.glsl "$shader_dir"/*Fragment.glsl; do
    function=$(basename "$file" .glsl)
    stage=$(stage_of "$function")
    while read -r c0 c1; do
        for reversed in 0 1; do
            source="$work/$function-$c0$c1$reversed.$stage"
            assemble "$function" "$c0" "$c1" "$reversed" >"$source"
            sources+=("$source")
        done
    done < <(constant_sets "$function")
done
# One validator run per stage; only when it fails are the sources taken one by one to name the culprit.
for stage in vert frag; do
    staged=()
    for source in "${sources[@]}"; do
        [ "${source##*.}" = "$stage" ] && staged+=("$source")
    done
    "$validator" -S "$stage" "${staged[@]}" >"$work/log" 2>&1 && continue
    for source in "${staged[@]}"; do
        if ! "$validator" -S "$stage" "$source" >"$work/log" 2>&1; then
            variant=$(basename "$source" ".$stage")
            flags=${variant##*-}
            fail "${variant%-*} (constants ${flags:0:1} ${flags:1:1}, reversed depth ${flags:2:1}) does not compile" "$work/log"
        fi
    done
    fail "the $stage sources do not compile together" "$work/log"
done
for source in "${sources[@]}"; do
    check_stage_rules "$(basename "$source" | sed -E 's/-[0-9]+\.[a-z]+$//')" "$source"
    passed=$((passed + 1))
done

# 2. Each pipeline's pair links, agrees on its varyings and does not share block names across stages.
for pipeline in "${pipelines[@]}"; do
    IFS='|' read -r label vertex fragment constants <<<"$pipeline"
    read -r c0 c1 <<<"$constants"
    for reversed in 0 1; do
        # The sources compiled in step 1.
        vsource="$work/$vertex-$c0$c1$reversed.vert"
        fsource="$work/$fragment-$c0$c1$reversed.frag"
        "$validator" -l "$vsource" "$fsource" >"$work/log" 2>&1 ||
            fail "pipeline \"$label\" ($vertex + $fragment) does not link" "$work/log"

        varyings "$vsource" out >"$work/outputs"
        while read -r location interpolation type name; do
            grep -qxF "$location $interpolation $type $name" "$work/outputs" ||
                fail "pipeline \"$label\": fragment input $interpolation $type $name at location $location has no identical vertex output"
        done < <(varyings "$fsource" in)

        shared=$(comm -12 <(blocks "$vsource" | awk '{print $3}' | sort) <(blocks "$fsource" | awk '{print $3}' | sort))
        [ -z "$shared" ] || fail "pipeline \"$label\": block name $shared is declared by both stages"
        passed=$((passed + 1))
    done
done

# 3. Byte offsets and strides of every shared record, as the engine writes them.
# Reflected member | offset | array stride (storage arrays) | expression that makes it active.
layout_expectations=(
    "ProbeCamera.light.position|0||camera.light.position.x"
    "ProbeCamera.light.positionRTE|16||camera.light.positionRTE.x"
    "ProbeCamera.light.direction|32||camera.light.direction.x"
    "ProbeCamera.light.diffuseColor|48||camera.light.diffuseColor.x"
    "ProbeCamera.light.ambientColor|64||camera.light.ambientColor.x"
    "ProbeCamera.light.specularColor|80||camera.light.specularColor.x"
    "ProbeCamera.positionHigh|96||camera.positionHigh.x"
    "ProbeCamera.positionLow|112||camera.positionLow.x"
    "ProbeCamera.position|128||camera.position.x"
    "ProbeCamera.height|144||camera.height"
    "ProbeCamera.near|148||camera.near"
    "ProbeCamera.far|152||camera.far"
    "ProbeCamera.projMat|160||camera.projMat[0][0]"
    "ProbeCamera.modelViewMat|224||camera.modelViewMat[0][0]"
    "ProbeCamera.modelViewRTEMat|288||camera.modelViewRTEMat[0][0]"
    "ProbeCamera.projModelViewRTEMat|352||camera.projModelViewRTEMat[0][0]"
    "ProbeCamera.shadowMapProjModelViewRTEMat|416||camera.shadowMapProjModelViewRTEMat[0][0]"
    "ProbeCamera.orthoMat|480||camera.orthoMat[0][0]"
    "ProbeCamera.orthoPixelMat|544||camera.orthoPixelMat[0][0]"
    "ProbeCamera.viewportSize|608||camera.viewportSize.x"
    "ProbeCamera.attachmentRotation|616||camera.attachmentRotation"
    "ProbeCamera.atmosphereInnerRadius|620||camera.atmosphereInnerRadius"
    "ProbeCamera.atmosphereOuterRadius|624||camera.atmosphereOuterRadius"
    "ProbeCamera.time|628||camera.time"
    "ProbeMapTileMesh.r.rasterUVOffsetAndScale|0||mapTileMesh.r.rasterUVOffsetAndScale.x"
    "ProbeMapTileMesh.r.terrainUVOffsetAndScale|16||mapTileMesh.r.terrainUVOffsetAndScale.x"
    "ProbeMapTileMesh.r.vertexColor|32||mapTileMesh.r.vertexColor.x"
    "ProbeFlatShaded.r.projMat|0||flatShaded.r.projMat[0][0]"
    "ProbeFlatShaded.r.viewMat|64||flatShaded.r.viewMat[0][0]"
    "ProbeFlatShaded.r.modelMat|128||flatShaded.r.modelMat[0][0]"
    "ProbeFlatShaded.r.color|192||flatShaded.r.color.x"
    "ProbeLabel.r.isStroke|0||float(labelUniforms.r.isStroke)"
    "ProbeLabel.r.sdfBuffer|4||labelUniforms.r.sdfBuffer"
    "ProbeLabel.r.gamma|8||labelUniforms.r.gamma"
    "ProbeAttachment.r.modelMat|0||attachment.r.modelMat[0][0]"
    "ProbeAttachment.r.rotationSpeed|64||attachment.r.rotationSpeed"
    "ProbeARTile.r.modelMat|0||arTile.r.modelMat[0][0]"
    "ProbeInstances.r.modelMat|0|128|instances.r[1].modelMat[0][0]"
    "ProbeInstances.r.normalMat|64|128|instances.r[1].normalMat[0][0]"
    "ProbeInstances.r.tintColor|112|128|instances.r[1].tintColor.x"
    "ProbeMapTileVertex.r.positionHigh|0|64|mapTileVertex.r[1].positionHigh.x"
    "ProbeMapTileVertex.r.positionLow|16|64|mapTileVertex.r[1].positionLow.x"
    "ProbeMapTileVertex.r.normal|32|64|mapTileVertex.r[1].normal.x"
    "ProbeMapTileVertex.r.uv|48|64|mapTileVertex.r[1].uv.x"
    "ProbeModelVertex.r.position|0|64|modelVertex.r[1].position.x"
    "ProbeModelVertex.r.normal|16|64|modelVertex.r[1].normal.x"
    "ProbeModelVertex.r.tangent|32|64|modelVertex.r[1].tangent.x"
    "ProbeModelVertex.r.uv|48|64|modelVertex.r[1].uv.x"
    "ProbeAttachmentVertex.r.position|0|32|attachmentVertex.r[1].position.x"
    "ProbeAttachmentVertex.r.uv|16|32|attachmentVertex.r[1].uv.x"
    "ProbePolylineVertex.r.prevPosHigh|0|112|polylineVertex.r[1].prevPosHigh.x"
    "ProbePolylineVertex.r.prevPosLow|16|112|polylineVertex.r[1].prevPosLow.x"
    "ProbePolylineVertex.r.currPosHigh|32|112|polylineVertex.r[1].currPosHigh.x"
    "ProbePolylineVertex.r.currPosLow|48|112|polylineVertex.r[1].currPosLow.x"
    "ProbePolylineVertex.r.nextPosHigh|64|112|polylineVertex.r[1].nextPosHigh.x"
    "ProbePolylineVertex.r.nextPosLow|80|112|polylineVertex.r[1].nextPosLow.x"
    "ProbePolylineVertex.r.color|96|112|polylineVertex.r[1].color.x"
    "ProbePolygonVertex.r.positionHigh|0|64|polygonVertex.r[1].positionHigh.x"
    "ProbePolygonVertex.r.positionLow|16|64|polygonVertex.r[1].positionLow.x"
    "ProbePolygonVertex.r.normal|32|64|polygonVertex.r[1].normal.x"
    "ProbePolygonVertex.r.color|48|64|polygonVertex.r[1].color.x"
    "ProbeLabelVertex.r.position|0|48|labelVertex.r[1].position.x"
    "ProbeLabelVertex.r.uv|8|48|labelVertex.r[1].uv.x"
    "ProbeLabelVertex.r.textColor|16|48|labelVertex.r[1].textColor.x"
    "ProbeLabelVertex.r.outlineColor|32|48|labelVertex.r[1].outlineColor.x"
    "ProbeSpriteVertex.r.position|0|16|spriteVertex.r[1].position.x"
    "ProbeSpriteVertex.r.uv|8|16|spriteVertex.r[1].uv.x"
)
# Reflected block | size in bytes as the shader sees it (std140 drops the tail padding).
block_sizes=(
    "ProbeCamera|632" "ProbeMapTileMesh|48" "ProbeFlatShaded|208" "ProbeLabel|16" "ProbeAttachment|80"
    "ProbeARTile|64"
)

probe_body="$work/layoutProbe.glsl"
{
    cat <<'EOF'
CAMERA_BLOCK(ProbeCamera, 0);
layout(std140, binding = 1) uniform ProbeMapTileMesh { MapTileMeshUniforms r; } mapTileMesh;
layout(std140, binding = 2) uniform ProbeFlatShaded { FlatShadedPolygonMeshUniforms r; } flatShaded;
layout(std140, binding = 3) uniform ProbeLabel { LabelUniforms r; } labelUniforms;
layout(std140, binding = 4) uniform ProbeAttachment { MarkerAttachmentUniforms r; } attachment;
layout(std140, binding = 5) uniform ProbeARTile { ARMapTileMeshUniforms r; } arTile;
layout(std430, binding = 0) readonly buffer ProbeInstances { ModelMeshInstanceUniforms r[]; } instances;
layout(std430, binding = 1) readonly buffer ProbeMapTileVertex { MapTileVertex r[]; } mapTileVertex;
layout(std430, binding = 2) readonly buffer ProbeModelVertex { ModelVertex r[]; } modelVertex;
layout(std430, binding = 3) readonly buffer ProbeAttachmentVertex { MarkerAttachmentVertex r[]; } attachmentVertex;
layout(std430, binding = 4) readonly buffer ProbePolylineVertex { PolylineMeshVertex r[]; } polylineVertex;
layout(std430, binding = 5) readonly buffer ProbePolygonVertex { PolygonMeshVertex r[]; } polygonVertex;
layout(std430, binding = 6) readonly buffer ProbeLabelVertex { LabelVertex r[]; } labelVertex;
layout(std430, binding = 7) readonly buffer ProbeSpriteVertex { SpriteVertex r[]; } spriteVertex;
void main() {
    float sum = 0.0;
EOF
    for expectation in "${layout_expectations[@]}"; do
        IFS='|' read -r _ _ _ expression <<<"$expectation"
        echo "    sum += $expression;"
    done
    echo "    gl_Position = vec4(sum);"
    echo "}"
} >"$probe_body"
assemble layoutProbeVertex 0 0 0 "$probe_body" >"$work/probe.vert"
"$validator" -l -q "$work/probe.vert" >"$work/log" 2>&1 || fail "layout probe does not compile" "$work/log"
for expectation in "${layout_expectations[@]}"; do
    IFS='|' read -r member offset stride _ <<<"$expectation"
    line=$(grep -E "^$(printf '%s' "$member" | sed 's/\./\\./g'): " "$work/log" | head -1)
    actual_offset=$(printf '%s' "$line" | sed -nE 's/.* offset ([0-9]+),.*/\1/p')
    [ "$actual_offset" = "$offset" ] ||
        fail "layout: ${member#Probe*.} is at offset ${actual_offset:-?}, the engine writes it at $offset"
    if [ -n "$stride" ]; then
        actual_stride=$(printf '%s' "$line" | sed -nE 's/.*topLevelArrayStride ([0-9]+).*/\1/p')
        [ "$actual_stride" = "$stride" ] ||
            fail "layout: ${member%%.*} records are ${actual_stride:-?} bytes apart, the engine writes $stride"
    fi
done
for block_size in "${block_sizes[@]}"; do
    IFS='|' read -r block size <<<"$block_size"
    actual_size=$(grep -E "^$block: " "$work/log" | sed -nE 's/.* size ([0-9]+),.*/\1/p' | head -1)
    [ "$actual_size" = "$size" ] || fail "layout: block ${block#Probe} is ${actual_size:-?} bytes, expected $size"
done
passed=$((passed + 1))

echo "$passed passed, 0 failed"
