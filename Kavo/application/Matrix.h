#pragma once

#include "Kavo/application/Vector.h"

namespace Kavo
{

// A 3x3 matrix m[row][column] for row vectors: a point p is transformed as p * M, so a translation
// sits in row 2.
class Matrix
{
public:
    Matrix();

    // A shared matrix with scale on the diagonal, filled anew on each call.
    static const Matrix& GetIdentity(float scale);
    static Matrix CreateScale(const Vector& scale);
    static Matrix CreateTranslation(const Vector& offset);
    // Maps design pixels (0, 0) to (-1, 1) and size to (1, -1): y points down on the screen.
    static Matrix CreateOrthographic(const Vector& size);

    Matrix& operator*=(const Matrix& other);

    float m[3][3];
};

Matrix operator*(const Matrix& a, const Matrix& b);

} // namespace Kavo
