#pragma once

// Navigation meshes made in code: grids of square cells, each cut into two
// triangles, with cells left out for holes and a height per corner.

#include <Korvel/assets/NavmeshAsset.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace AITest
{
    struct GridSpec
    {
        int cellsX = 4;
        int cellsZ = 4;
        float cellSize = 100.0f;
        float originX = 0.0f;
        float originZ = 0.0f;
        // Which cells exist (all when empty).
        std::function<bool(int, int)> keepCell = nullptr;
        // The height of corner (i, j) (0 when empty).
        std::function<float(int, int)> height = nullptr;
    };

    // One part of corner-welded triangles; corner (i, j) lies at
    // (originX + i * cellSize, height(i, j), originZ + j * cellSize).
    inline Korvel::FbxNavmeshPart MakeGridPart(const GridSpec& aSpec)
    {
        Korvel::FbxNavmeshPart part;
        part.name = "Grid";
        const int cornersX = aSpec.cellsX + 1;
        for (int j = 0; j <= aSpec.cellsZ; ++j)
        {
            for (int i = 0; i < cornersX; ++i)
            {
                part.vertices.push_back({ aSpec.originX + static_cast<float>(i) * aSpec.cellSize, aSpec.height ? aSpec.height(i, j) : 0.0f,
                                          aSpec.originZ + static_cast<float>(j) * aSpec.cellSize, 1.0f });
            }
        }
        const auto corner = [cornersX](int aI, int aJ) { return static_cast<uint32_t>(aJ * cornersX + aI); };
        for (int j = 0; j < aSpec.cellsZ; ++j)
        {
            for (int i = 0; i < aSpec.cellsX; ++i)
            {
                if (aSpec.keepCell && !aSpec.keepCell(i, j))
                {
                    continue;
                }
                part.polygons.push_back({ corner(i, j), corner(i + 1, j), corner(i + 1, j + 1) });
                part.polygons.push_back({ corner(i, j), corner(i + 1, j + 1), corner(i, j + 1) });
            }
        }
        return part;
    }

    inline std::shared_ptr<Korvel::NavmeshAsset> MakeNavMesh(std::vector<Korvel::FbxNavmeshPart> aParts)
    {
        Korvel::FbxNavmeshData data;
        data.parts = std::move(aParts);
        auto asset = std::make_shared<Korvel::NavmeshAsset>();
        asset->SetName("Test_NavMesh");
        asset->BuildNavMesh(data);
        return asset;
    }

    inline std::shared_ptr<Korvel::NavmeshAsset> MakeGridNavMesh(const GridSpec& aSpec)
    {
        return MakeNavMesh({ MakeGridPart(aSpec) });
    }
}
