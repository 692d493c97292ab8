/*
 * Builds and multiplies 3x3 transforms for row vectors; the Create functions start from the
 * constructor's identity and overwrite just the entries they need.
 */
#include "Kavo/application/Matrix.h"

namespace Kavo
{

Matrix::Matrix() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}

const Matrix& Matrix::GetIdentity(float scale)
{
    // One static matrix serves all callers: after GetIdentity(1) and then GetIdentity(2), the
    // first reference also reads 2 on the diagonal, so copy the matrix to keep it.
    static Matrix identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            identity.m[row][column] = row == column ? scale : 0;
    return identity;
}

Matrix Matrix::CreateScale(const Vector& scale)
{
    Matrix result;
    result.m[0][0] = scale.x;
    result.m[1][1] = scale.y;
    return result;
}

Matrix Matrix::CreateTranslation(const Vector& offset)
{
    Matrix result;
    result.m[2][0] = offset.x;
    result.m[2][1] = offset.y;
    return result;
}

Matrix Matrix::CreateOrthographic(const Vector& size)
{
    Matrix result;
    // For size (800, 600) the point (400, 300) gives x = 400 * 0.0025 - 1 = 0 and y = -300 / 300 +
    // 1 = 0, the middle of the screen.
    result.m[0][0] = 2 / size.x;
    result.m[1][1] = -(2 / size.y);
    result.m[2][0] = -1;
    result.m[2][1] = 1;
    return result;
}

Matrix& Matrix::operator*=(const Matrix& other)
{
    *this = *this * other;
    return *this;
}

Matrix operator*(const Matrix& a, const Matrix& b)
{
    // The product applies a first, then b: scaling by 2 and then moving by 3 takes x = 1 to 5, the
    // reverse order takes it to 8.
    Matrix product;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a.m[row][k] * b.m[k][column];
            product.m[row][column] = sum;
        }
    return product;
}

} // namespace Kavo
