/*
 * Pins how a transform turns position, rotation and scale into a matrix, and when it does so.
 * Setters mark the local matrix as out of date, and the next read rebuilds it and clears the mark.
 * A parent's matrix is multiplied in at read time and stays outside that mark. The tests also
 * cover the normal matrix that follows the local one, a matrix set by hand, and the view matrix
 * made by lookAt.
 */
#include "Math/Transform.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>

namespace qz {
namespace {

constexpr double PI = std::numbers::pi;

TEST(TransformTest, StartsAsIdentityAndCachesTheLocalMatrix) {
    const auto t = std::make_shared<Transform>();
    // A new transform counts as out of date although its parts are the identity; the first
    // matrix() call clears the flag.
    EXPECT_TRUE(t->matrixNeedsUpdate());
    EXPECT_PRED_FORMAT2(test::exact, t->matrix(), Matrix4::identity());
    EXPECT_FALSE(t->matrixNeedsUpdate());
    EXPECT_PRED_FORMAT2(test::exact, t->normalMatrix(), Matrix3::identity());
    EXPECT_EQ(t->parent(), nullptr);
}

TEST(TransformTest, SettersMarkDirtyOnlyOnChange) {
    struct Case {
        const char *name;
        std::function<void(Transform &)> set;
        bool dirty;
    };
    const Case cases[] = {
        {"same pos",
         [](Transform &t) {
             t.setPos({0, 0, 0});
         },
         false},
        {"same pos, negative zero",
         [](Transform &t) {
             // -0.0 == 0.0 holds in floating point, so the setter sees no change even though the
             // bits differ.
             t.setPos({-0.0, 0, 0});
         },
         false},
        {"same rot", [](Transform &t) { t.setRot(Quaternion::identity()); }, false},
        {"same scale",
         [](Transform &t) {
             t.setScale({1, 1, 1});
         },
         false},
        {"new pos",
         [](Transform &t) {
             // 1e-12 lies far below the approxEqual tolerance, so the setter has to compare
             // exactly or small movements would be lost.
             t.setPos({0, 1e-12, 0});
         },
         true},
        {"new rot",
         [](Transform &t) {
             t.setRot({0, 1, 0, 0});
         },
         true},
        {"new scale",
         [](Transform &t) {
             t.setScale({1, 1, 2});
         },
         true},
        {"rotate by nothing",
         [](Transform &t) {
             // Unlike the setters, rotate() marks the matrix without comparing, so even a zero
             // angle costs a rebuild.
             t.rotate({0, 1, 0}, 0);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Transform t;
        // Reading once clears the initial flag; otherwise the rows that expect a clean transform
        // would fail.
        t.matrix();
        c.set(t);
        EXPECT_EQ(t.matrixNeedsUpdate(), c.dirty);
    }
}

TEST(TransformTest, MatrixScalesThenRotatesThenTranslates) {
    Transform t;
    t.setPos({10, 0, 0});
    t.setRot(Quaternion::fromAxisAngle({0, 0, 1, PI / 2}));
    t.setScale({2, 3, 4});
    // (1, 1, 1) scales to (2, 3, 4), the quarter turn about Z makes it (-3, 2, 4), and the
    // translation adds 10 to x. Another order would give a different point.
    EXPECT_PRED_FORMAT2(test::approx, t.matrix() * Vector3(1, 1, 1), Vector3(7, 2, 4));
}

TEST(TransformTest, ParentMatrixIsAppliedOnEveryRead) {
    const auto parent = std::make_shared<Transform>();
    const auto child = std::make_shared<Transform>();
    child->setParent(parent);
    child->setPos({1, 0, 0});
    parent->setPos({0, 5, 0});
    EXPECT_PRED_FORMAT2(test::exact, child->matrix() * Vector3(0, 0, 0), Vector3(1, 5, 0));

    // A change to the parent shows without touching the child.
    parent->setScale({3, 3, 3});
    // The parent's scale triples the child's offset of 1 and its own translation then adds 5 in y.
    // The child's flag stays clear because it covers the local matrix alone, so it can't be used
    // to notice a parent that moved.
    EXPECT_PRED_FORMAT2(test::exact, child->matrix() * Vector3(0, 0, 0), Vector3(3, 5, 0));
    EXPECT_FALSE(child->matrixNeedsUpdate());
}

// The child doesn't keep its parent alive. When the block ends the last shared_ptr goes, parent()
// turns null, and the child's matrix falls back from x = 101 to its own x = 1.
TEST(TransformTest, ReleasedParentLeavesARoot) {
    const auto child = std::make_shared<Transform>();
    child->setPos({1, 2, 3});
    {
        const auto parent = std::make_shared<Transform>();
        parent->setPos({100, 0, 0});
        child->setParent(parent);
        EXPECT_EQ(child->parent(), parent);
        EXPECT_PRED_FORMAT2(test::exact, child->matrix(), Matrix4::fromTranslation({101, 2, 3}));
    }
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_PRED_FORMAT2(test::exact, child->matrix(), Matrix4::fromTranslation({1, 2, 3}));
}

TEST(TransformTest, NormalMatrixIsInverseTransposeOfTheLocalMatrix) {
    const auto parent = std::make_shared<Transform>();
    parent->setScale({5, 5, 5});
    Transform t;
    t.setParent(parent);
    t.setPos({3, 4, 5});
    t.setRot(Quaternion::fromAxisAngle({0, 1, 0, 0.7}));
    t.setScale({1, 2, 4});
    // The parent's scale of 5 is left out on purpose here: normalMatrix() covers the local
    // rotation and scale, not the parent.
    const Matrix3 local = Matrix3(Matrix4::fromQuaternion(t.rot()) * Matrix4::fromScale(t.scale()));
    // Read before matrix(): the pending change must still be used.
    EXPECT_PRED_FORMAT2(test::approx, t.normalMatrix(), local.transpose().inverse());

    // Normals stay perpendicular to transformed tangents under non-uniform scale.
    const Vector3 tangent(1, 1, 0), normal(1, -1, 0);
    // Before the rotation, the tangent becomes (1, 2, 0) and the normal (1, -0.5, 0), whose dot
    // product is 1 - 1 = 0. Using the plain matrix for the normal would give (1, -2, 0) and a dot
    // product of -3.
    EXPECT_NEAR((local * tangent).dot(t.normalMatrix() * normal), 0, 1e-12);
}

TEST(TransformTest, SetMatrixOverridesUntilTheNextChange) {
    Transform t;
    t.setPos({1, 2, 3});
    const Matrix4 custom = Matrix4::fromScale({7, 7, 7});
    t.setMatrix(custom);
    EXPECT_FALSE(t.matrixNeedsUpdate());
    EXPECT_PRED_FORMAT2(test::exact, t.matrix(), custom);
    // setMatrix() leaves the stored position alone, so pos() and the matrix may disagree until the
    // next change.
    EXPECT_PRED_FORMAT2(test::exact, t.pos(), Vector3(1, 2, 3));

    // Any real change rebuilds from position, rotation and scale, and the custom scale of 7 is
    // gone.
    t.setPos({0, 0, 1});
    EXPECT_PRED_FORMAT2(test::exact, t.matrix(), Matrix4::fromTranslation({0, 0, 1}));
}

// A matrix put in place of the transform's own (an aircraft moved onto the AR table) lights its
// model with its own normals, not those of the matrix before.
TEST(TransformTest, SetMatrixAlsoReplacesTheNormalMatrix) {
    Transform t;
    t.setScale({1, 2, 4});
    // This read makes the transform work out normals for the old scale, 1/1, 1/2 and 1/4, so a
    // stale result would show up after setMatrix().
    EXPECT_PRED_FORMAT2(test::approx, t.normalMatrix(), Matrix3(Matrix4::fromScale({1, 0.5, 0.25})));
    t.setMatrix(Matrix4::fromQuaternion(Quaternion::fromAxisAngle({0, 1, 0, 0.7})) *
                Matrix4::fromScale({3, 3, 3}));
    EXPECT_PRED_FORMAT2(test::approx, t.normalMatrix(),
                        Matrix3(Matrix4::fromQuaternion(Quaternion::fromAxisAngle({0, 1, 0, 0.7}))) *
                            (1.0 / 3));
}

TEST(TransformTest, LookAtProducesTheViewMatrix) {
    const Vector3 eye(10, 5, 3), at(1, 2, -4), up(0, 1, 0);
    Transform t;
    t.matrix();
    // The result is the view matrix, which takes world points into the viewer's space, rather than
    // the pose of an object at eye.
    t.lookAt(eye, at, up);
    EXPECT_TRUE(t.matrixNeedsUpdate());
    EXPECT_PRED_FORMAT2(test::approx, t.matrix(), Matrix4::lookAt(eye, at, up));

    // The same arguments lead to the same parts, so a camera that stands still needs no rebuild.
    t.lookAt(eye, at, up);
    EXPECT_FALSE(t.matrixNeedsUpdate());
}

TEST(TransformTest, RotateAppliesAfterTheCurrentRotation) {
    Transform t;
    t.setRot(Quaternion::fromAxisAngle({1, 0, 0, PI / 2}));
    // The new turn is about the parent's Y axis, not the transform's own. In the opposite order +Y
    // would stay put under the Y turn and end at +Z.
    t.rotate({0, 1, 0}, PI / 2);
    // +Y goes to +Z under the first quarter turn, then to +X under the second.
    EXPECT_PRED_FORMAT2(test::approx, t.rot() * Vector3(0, 1, 0), Vector3(1, 0, 0));
    EXPECT_PRED_FORMAT2(test::approx, t.matrix() * Vector3(0, 1, 0), Vector3(1, 0, 0));
}

} // namespace
} // namespace qz
