/*
 * Checks Matrix3 and Matrix4 against products, determinants and mapped points worked out by hand,
 * and against Quaternion where both describe the same rotation. Two constant matrices with known
 * determinants serve as general input, because identity or pure scale would hide swapped elements.
 * The exact predicate is used where small integers make the arithmetic free of rounding, the
 * approx one where trigonometry or division is involved. Tests that change a matrix work on their
 * own copy.
 */
#include "Math/Matrix3.h"
#include "Math/Matrix4.h"
#include "Math/Quaternion.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

namespace qz {
namespace {

constexpr double PI = std::numbers::pi;

// Rows written as they read on paper; the fields are column first.
Matrix4 fromRows(const double (&r)[4][4]) {
    // The initializer fills m11, m12, m13, m14 first, which is the first column, so the row index
    // runs fastest here. In GENERAL the row {2, 0, 1, 3} therefore ends up in m11, m21, m31 and
    // m41.
    return {r[0][0], r[1][0], r[2][0], r[3][0], r[0][1], r[1][1], r[2][1], r[3][1],
            r[0][2], r[1][2], r[2][2], r[3][2], r[0][3], r[1][3], r[2][3], r[3][3]};
}

// det 66
const Matrix4 GENERAL = fromRows({{2, 0, 1, 3}, {1, 3, 2, 0}, {0, 1, 4, 1}, {2, 1, 0, 5}});
// det 18
const Matrix3 GENERAL3(2, 1, 0, 1, 3, 1, 0, 1, 4);

TEST(MatrixTest, ElementNamesAreColumnFirst) {
    const Matrix4 t = Matrix4::fromTranslation({1, 2, 3});
    // The first digit of a name is the column, so the translation sits in m41 to m43, and m14
    // belongs to the bottom row.
    EXPECT_EQ(t.m41, 1);
    EXPECT_EQ(t.m42, 2);
    EXPECT_EQ(t.m43, 3);
    EXPECT_EQ(t.m14, 0);

    // Counting up from 1 makes each element equal to its place in the array, so a transposed read
    // shows at once: the second value must land in m12 and the fifth in m21.
    const Matrix4 m =
        Matrix4::fromArray(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(m.m12, 2);
    EXPECT_EQ(m.m21, 5);
    EXPECT_EQ(m.m44, 16);
    EXPECT_EQ(m.toArray(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    const Float4x4 simd = m.simd();
    EXPECT_EQ(simd.columns[0], (Float4{1, 2, 3, 4}));
    EXPECT_EQ(simd.columns[3], (Float4{13, 14, 15, 16}));

    const Float3x3 simd3 = Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9).simd();
    EXPECT_EQ(simd3.columns[1], (Float3{4, 5, 6}));
    // The upper left 3x3 block drops every fourth value and the whole last column, hence the jumps
    // from 3 to 5 and from 7 to 9.
    EXPECT_PRED_FORMAT2(test::exact, Matrix3(m), Matrix3(1, 2, 3, 5, 6, 7, 9, 10, 11));
    EXPECT_PRED_FORMAT2(test::exact, m.rotation(), Matrix3(1, 2, 3, 5, 6, 7, 9, 10, 11));
}

TEST(MatrixTest, ProductComposesRightToLeft) {
    const Matrix4 t = Matrix4::fromTranslation({1, 2, 3});
    const Matrix4 s = Matrix4::fromScale({2, 3, 4});
    const Matrix4 r = Matrix4::fromRotation({0, 0, 1, PI / 2});
    const Vector3 p(1, 1, 1);
    // The right operand acts first: scaling gives (2, 3, 4), then the translation adds (1, 2, 3).
    // The other order would give (4, 9, 16).
    EXPECT_PRED_FORMAT2(test::exact, (t * s) * p, Vector3(3, 5, 7));
    EXPECT_PRED_FORMAT2(test::approx, (t * r) * p, t * (r * p));
    // Here the point moves to (2, 3, 4) first and the quarter turn about Z then takes (x, y) to
    // (-y, x).
    EXPECT_PRED_FORMAT2(test::approx, (r * t) * p, Vector3(-3, 2, 4));
    EXPECT_PRED_FORMAT2(test::approx, (GENERAL * r) * Vector4(1, 2, 3, 4),
                        GENERAL * (r * Vector4(1, 2, 3, 4)));
    EXPECT_PRED_FORMAT2(test::exact, Matrix4::identity() * GENERAL, GENERAL);
    EXPECT_PRED_FORMAT2(test::exact, GENERAL * Matrix4::identity(), GENERAL);

    const Matrix3 rot3 = Matrix3::fromRotation(PI / 2);
    EXPECT_PRED_FORMAT2(test::approx, (GENERAL3 * rot3) * Vector3(1, 2, 3),
                        GENERAL3 * (rot3 * Vector3(1, 2, 3)));
}

TEST(MatrixTest, VectorTimesMatrixIsTheSameColumnProduct) {
    Matrix4 m = GENERAL;
    // A vector on the left is not treated as a row vector. A real row product would start with 1*2
    // + 2*1 + 3*0 + 1*2 = 6 instead of 8.
    EXPECT_PRED_FORMAT2(test::exact, Vector4(1, 2, 3, 1) * m, m * Vector4(1, 2, 3, 1));
    EXPECT_PRED_FORMAT2(test::exact, m * Vector4(1, 2, 3, 1), Vector4(8, 13, 15, 9));
    // Vector3 is a point with w = 1 and no division: the fourth row does not count.
    EXPECT_PRED_FORMAT2(test::exact, m * Vector3(1, 2, 3), Vector3(8, 13, 15));
    // Both changed elements lie in the bottom row and feed only w. If the product divided by w, or
    // took the row into account, x, y and z would no longer match.
    m.m14 = 100;
    m.m44 = 7;
    EXPECT_PRED_FORMAT2(test::exact, Vector3(1, 2, 3) * m, Vector3(8, 13, 15));

    EXPECT_PRED_FORMAT2(test::exact, GENERAL3 * Vector3(1, 0, 0), Vector3(2, 1, 0));
    EXPECT_PRED_FORMAT2(test::exact, Vector3(1, 0, 0) * GENERAL3, Vector3(2, 1, 0));
}

// A 2D point is taken as (x, y, 1), which lets the third column translate it. In the combined case
// scaling gives (6, 4) before (5, -1) is added.
TEST(MatrixTest, Matrix3TransformsTwoDimensionalPointsAffinely) {
    const Vector2 p(2, 1);
    EXPECT_PRED_FORMAT2(test::approx, Matrix3::fromRotation(PI / 2) * p, Vector2(-1, 2));
    EXPECT_PRED_FORMAT2(test::exact, Matrix3::fromTranslation({5, -1}) * p, Vector2(7, 0));
    EXPECT_PRED_FORMAT2(test::exact, p * Matrix3::fromScale({3, 4}), Vector2(6, 4));
    EXPECT_PRED_FORMAT2(test::exact, (Matrix3::fromTranslation({5, -1}) * Matrix3::fromScale({3, 4})) * p,
                        Vector2(11, 3));
}

TEST(MatrixTest, AdjugateDeterminantAndInverse) {
    EXPECT_DOUBLE_EQ(GENERAL.determinant(), 66);
    EXPECT_DOUBLE_EQ(GENERAL.transpose().determinant(), 66);
    EXPECT_DOUBLE_EQ(GENERAL3.determinant(), 18);
    EXPECT_DOUBLE_EQ(Matrix4::fromScale({2, 3, 4}).determinant(), 24);
    // Determinants multiply, and a scale contributes the product of its factors, 2 * 3 * 4 = 24.
    EXPECT_DOUBLE_EQ((GENERAL * Matrix4::fromScale({2, 3, 4})).determinant(), 66 * 24);

    // A matrix times its adjugate is the determinant times identity, on either side. This tests
    // the adjugate without going through the division that inverse needs.
    EXPECT_PRED_FORMAT2(test::approx, GENERAL * GENERAL.adjugate(), Matrix4::identity() * 66.0);
    EXPECT_PRED_FORMAT2(test::approx, GENERAL.adjugate() * GENERAL, Matrix4::identity() * 66.0);
    EXPECT_PRED_FORMAT2(test::approx, GENERAL * GENERAL.inverse(), Matrix4::identity());
    // Unary minus means the inverse for matrices, not a sign change of each element. Use a product
    // with -1.0 to negate the elements.
    EXPECT_PRED_FORMAT2(test::exact, -GENERAL, GENERAL.inverse());
    EXPECT_PRED_FORMAT2(test::approx, GENERAL3 * GENERAL3.adjugate(), Matrix3::identity() * 18.0);
    EXPECT_PRED_FORMAT2(test::approx, GENERAL3.inverse() * GENERAL3, Matrix3::identity());
    EXPECT_PRED_FORMAT2(test::exact, -GENERAL3, GENERAL3.inverse());

    EXPECT_PRED_FORMAT2(test::exact, Matrix4::identity().inverse(), Matrix4::identity());
    EXPECT_PRED_FORMAT2(test::exact, Matrix3::identity().inverse(), Matrix3::identity());

    // The axis (0.6, 0, 0.8) has length 1. The translation is applied last, so the inverse must
    // take it off first and bring (4, -2, 7) back to the origin.
    const Matrix4 rigid = Matrix4::fromTranslation({4, -2, 7}) * Matrix4::fromRotation({0.6, 0, 0.8, 1.3});
    EXPECT_PRED_FORMAT2(test::approx, rigid.inverse() * Vector3(4, -2, 7), Vector3(0, 0, 0));
}

// A zero determinant raises no error; the caller gets infinities or NaN and has to test the
// determinant beforehand if that matters. The check asks for at least one non-finite element,
// since which of the two values appears depends on the cofactor being divided.
TEST(MatrixTest, InverseOfSingularMatrixIsNotFinite) {
    const Matrix4 singular = Matrix4::fromScale({1, 0, 1});
    EXPECT_EQ(singular.determinant(), 0);
    const Matrix4 inverse = singular.inverse();
    EXPECT_FALSE(std::isfinite(inverse.m11) && std::isfinite(inverse.m22));
    EXPECT_FALSE(std::isfinite(Matrix3::fromScale({0, 1}).inverse().m11));
}

TEST(MatrixTest, ScaleMultipliesTheFirstThreeColumns) {
    // The factors hit the columns, as with a scale on the right, so the translation column stays
    // as it is. A scale on the left would multiply the rows, translation included.
    EXPECT_PRED_FORMAT2(test::exact, GENERAL.scale({2, 3, 4}), GENERAL * Matrix4::fromScale({2, 3, 4}));
    EXPECT_PRED_FORMAT2(test::exact, GENERAL.transpose().transpose(), GENERAL);
    EXPECT_EQ(GENERAL.transpose().m12, GENERAL.m21);
}

TEST(MatrixTest, RotationConstructorsAgreeWithQuaternionRotation) {
    // The axis is in xyz and the angle in radians in w. The axis has unit length, which the
    // rotation formulas rely on.
    const Vector4 axisAngle(0.6, 0, 0.8, 1.3);
    const Quaternion q = Quaternion::fromAxisAngle(axisAngle);
    const Vector3 v(1, 2, 3);
    EXPECT_PRED_FORMAT2(test::approx, Matrix4::fromRotation(axisAngle) * v, q * v);
    EXPECT_PRED_FORMAT2(test::approx, Matrix4::fromQuaternion(q) * v, q * v);
    EXPECT_PRED_FORMAT2(test::approx, Matrix4::fromRotation({0, 0, 1, PI / 2}) * Vector3(1, 0, 0),
                        Vector3(0, 1, 0));
}

TEST(MatrixTest, LookAtMovesEyeToOriginAndTargetOntoMinusZ) {
    const Vector3 eye(10, 5, 3), at(1, 2, -4), up(0, 1, 0);
    const Matrix4 view = Matrix4::lookAt(eye, at, up);
    EXPECT_PRED_FORMAT2(test::approx, view * eye, Vector3(0, 0, 0));
    // The target keeps its distance from the eye, here sqrt(81 + 9 + 49), about 11.8, because a
    // view matrix only rotates and moves.
    EXPECT_PRED_FORMAT2(test::approx, view * at, Vector3(0, 0, -(eye - at).length()));
    // The world up stays in the upper half of the view.
    EXPECT_GT((view * (eye + up)).y, 0);
    EXPECT_NEAR((view * (eye + up)).x, 0, 1e-12);
    // A determinant of +1 rules out a mirrored view, which the point checks above could let
    // through.
    EXPECT_NEAR(view.rotation().determinant(), 1, 1e-12);
}

TEST(MatrixTest, FromDirectionMapsTheDirectionOntoZ) {
    EXPECT_PRED_FORMAT2(test::exact, Matrix4::fromDirection({0, 0, 1}, {0, 1, 0}), Matrix4::identity());
    // The direction is not normalised: it comes out with its squared length.
    const Matrix4 m = Matrix4::fromDirection({2, 0, 0}, {0, 1, 0});
    EXPECT_PRED_FORMAT2(test::approx, m * Vector3(2, 0, 0), Vector3(0, 0, 4));
    EXPECT_PRED_FORMAT2(test::approx, m * Vector3(0, 1, 0), Vector3(0, 1, 0));
}

TEST(MatrixTest, ProjectionsMapTheirVolumeToClipSpace) {
    const double near = 0.5, far = 100;
    const Matrix4 p = Matrix4::perspective(PI / 2, 2, near, far);
    // At the near plane z is -0.5 and w is 0.5 before the division, so toVector3 has to divide by
    // w to reach -1.
    EXPECT_PRED_FORMAT2(test::approx, (p * Vector4(0, 0, -near, 1)).toVector3(), Vector3(0, 0, -1));
    EXPECT_PRED_FORMAT2(test::approx, (p * Vector4(0, 0, -far, 1)).toVector3(), Vector3(0, 0, 1));
    // 90 degrees vertically: the top edge at distance 1 is at y = 1; the aspect widens x.
    EXPECT_PRED_FORMAT2(test::approx, (p * Vector4(2, 1, -1, 1)).xy(), Vector2(1, 1));
    // The aspect used is the ratio of the two angles, 90 / 45 = 2, and not the ratio of their
    // tangents, which would be about 2.41. The next check derives the vertical angle the same way,
    // as 90 / 2.
    EXPECT_PRED_FORMAT2(test::approx, Matrix4::perspectiveFovXFovY(PI / 2, PI / 4, near, far),
                        Matrix4::perspective(PI / 4, 2, near, far));
    EXPECT_PRED_FORMAT2(test::approx, Matrix4::perspectiveFovXAspect(PI / 2, 2, near, far),
                        Matrix4::perspective(PI / 4, 2, near, far));

    // The arguments run top, right, bottom, left, near, far. Both expected depths fit (z + near) /
    // (far - near): 0 gives 1/2 and 2 gives 3/2, which is not the -1 to 1 depth of perspective.
    const Matrix4 o = Matrix4::orthographic(4, 10, -4, -10, 1, 3);
    EXPECT_PRED_FORMAT2(test::approx, o * Vector3(-10, -4, 0), Vector3(-1, -1, 0.5));
    EXPECT_PRED_FORMAT2(test::approx, o * Vector3(10, 4, 2), Vector3(1, 1, 1.5));

    // The cube from -1 to 1 is stretched over the rectangle: x runs from 10 to 10 + 200, y from 20
    // to 20 + 100, and depth from 0 to 1.
    const Matrix4 v = Matrix4::fromViewport(Rect(10, 20, 200, 100), 0, 1);
    EXPECT_PRED_FORMAT2(test::approx, v * Vector3(-1, -1, -1), Vector3(10, 20, 0));
    EXPECT_PRED_FORMAT2(test::approx, v * Vector3(1, 1, 1), Vector3(210, 120, 1));
}

TEST(MatrixTest, InterpolatedIsElementWise) {
    EXPECT_PRED_FORMAT2(test::exact, Matrix3::identity().interpolated(Matrix3::fromScale({3, 5}), 0.5),
                        Matrix3(2, 0, 0, 0, 3, 0, 0, 0, 1));
}

TEST(MatrixTest, ApproxEqualityAndHashing) {
    Matrix4 nearly = GENERAL;
    // Half the 1e-4 tolerance still counts as equal; the later step of 2e-4 in another element is
    // enough to break it.
    nearly.m34 += 0.5e-4;
    EXPECT_TRUE(approxEqual(nearly, GENERAL));
    nearly.m43 += 2e-4;
    EXPECT_FALSE(approxEqual(nearly, GENERAL));
    EXPECT_FALSE(nearly == GENERAL);

    Matrix4 negativeZero = Matrix4::identity();
    negativeZero.m21 = -0.0;
    // -0.0 == 0.0 holds, so both must hash alike, or equal matrices could sit twice in an
    // unordered container.
    EXPECT_EQ(std::hash<Matrix4>{}(negativeZero), std::hash<Matrix4>{}(Matrix4::identity()));
    EXPECT_NE(std::hash<Matrix4>{}(GENERAL), std::hash<Matrix4>{}(GENERAL.transpose()));
    const std::unordered_set<Matrix3> set{Matrix3::identity(), Matrix3::identity(), GENERAL3};
    EXPECT_EQ(set.size(), 2u);
}

// EXPECT_DEATH runs the call in a child process and matches its error output, so the fatal exit
// does not end the test run. Eight values are one short for Matrix3 and half of what Matrix4
// needs.
TEST(MatrixDeathTest, TooShortArrayIsFatal) {
    const std::vector<double> eight(8, 1.0);
    EXPECT_DEATH(Matrix3::fromArray(eight), "Fatal error: Matrix3 needs an array of at least 9 values");
    EXPECT_DEATH(Matrix4::fromArray(eight), "Fatal error: Matrix4 needs an array of at least 16 values");
}

} // namespace
} // namespace qz
