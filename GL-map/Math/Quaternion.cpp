#include "Math/Quaternion.h"

#include "Math/Matrix4.h"

#include <cmath>

namespace qz {

Quaternion Quaternion::fromRotationMatrix(const Matrix4 &m) {
    // M[r][c] is row r, column c; the element names are column first.
    const double M[3][3] = {{m.m11, m.m21, m.m31}, {m.m12, m.m22, m.m32}, {m.m13, m.m23, m.m33}};
    const double trace = M[0][0] + M[1][1] + M[2][2];
    if (trace > 0) {
        const double s = std::sqrt(trace + 1);
        return {(m.m23 - m.m32) * 0.5 / s, (m.m31 - m.m13) * 0.5 / s, (m.m12 - m.m21) * 0.5 / s, s / 2};
    }
    // Pivot on the largest diagonal element, where the square root is best conditioned.
    int i = 0;
    if (M[1][1] > M[0][0]) {
        i = 1;
    }
    if (M[2][2] > M[i][i]) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const double s = std::sqrt(M[i][i] - (M[j][j] + M[k][k]) + 1);
    double q[3];
    q[i] = s / 2;
    q[j] = (M[j][i] + M[i][j]) * 0.5 / s;
    q[k] = (M[k][i] + M[i][k]) * 0.5 / s;
    return {q[0], q[1], q[2], (M[k][j] - M[j][k]) * 0.5 / s};
}

} // namespace qz
