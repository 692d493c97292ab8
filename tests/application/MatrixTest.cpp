/*
 * Fixes the matrix convention: points are row vectors standing left of the matrix, and the
 * translation sits in the bottom row. Transform works that product out by hand, so the tests do
 * not depend on the class for it.
 */
#include "Kavo/application/Matrix.h"

#include <gtest/gtest.h>

using namespace Kavo;

namespace
{

// p * M for the row vector (x, y, 1).
Vector Transform(const Vector& p, const Matrix& m)
{
    return Vector(p.x * m.m[0][0] + p.y * m.m[1][0] + m.m[2][0], p.x * m.m[0][1] + p.y * m.m[1][1] + m.m[2][1]);
}

void ExpectMatrix(const Matrix& actual, const float (&expected)[3][3])
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(actual.m[row][column], expected[row][column]) << row << ", " << column;
}

} // namespace

TEST(Matrix, OrthographicMapsDesignPixelsToClipSpace)
{
    Matrix ortho = Matrix::CreateOrthographic(Vector(1024, 768));
    EXPECT_EQ(Transform(Vector(512, 384), ortho), Vector(0, 0));
    // Design pixels count y downwards and clip space upwards, so the top left corner (0, 0) lands
    // at (-1, 1).
    EXPECT_EQ(Transform(Vector(0, 0), ortho), Vector(-1, 1));
    EXPECT_EQ(Transform(Vector(1024, 768), ortho), Vector(1, -1));
    EXPECT_EQ(ortho.m[2][2], 1.0f);
}

TEST(Matrix, ConstructorsAndIdentity)
{
    ExpectMatrix(Matrix(), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // GetIdentity(2) scales the bottom right element too, unlike CreateScale, which leaves it 1.
    ExpectMatrix(Matrix::GetIdentity(2), {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
    ExpectMatrix(Matrix::GetIdentity(1), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ExpectMatrix(Matrix::CreateScale(Vector(2, 3)), {{2, 0, 0}, {0, 3, 0}, {0, 0, 1}});
    ExpectMatrix(Matrix::CreateTranslation(Vector(4, 5)), {{1, 0, 0}, {0, 1, 0}, {4, 5, 1}});
}

TEST(Matrix, ProductsComposeLeftToRight)
{
    Matrix scale = Matrix::CreateScale(Vector(2, 3));
    Matrix translation = Matrix::CreateTranslation(Vector(10, 20));
    // Scale first: 1*2 + 10 = 12 and 1*3 + 20 = 23. Translation first: (1 + 10)*2 = 22 and (1 +
    // 20)*3 = 63.
    EXPECT_EQ(Transform(Vector(1, 1), scale * translation), Vector(12, 23));
    EXPECT_EQ(Transform(Vector(1, 1), translation * scale), Vector(22, 63));

    Matrix composed = scale;
    composed *= translation;
    ExpectMatrix(composed, {{2, 0, 0}, {0, 3, 0}, {10, 20, 1}});

    // *= reads from a copy, so multiplying by itself is the true square.
    Matrix squared = translation;
    squared *= squared;
    ExpectMatrix(squared, {{1, 0, 0}, {0, 1, 0}, {20, 40, 1}});
}
