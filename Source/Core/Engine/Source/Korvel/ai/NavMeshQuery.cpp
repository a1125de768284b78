/*
 * Answers the navigation-mesh queries: raycasts against triangles, A* over triangle adjacency, and
 * funnel smoothing of the resulting corridor. A ray hit (FindTriangleBelow or Raycast) yields
 * triangles whose index fields FindPath takes as start and goal. FindPath returns a corridor of
 * triangle copies, which SmoothPath turns into (x, z) waypoints using GetPortal for each
 * consecutive pair. OpenHeap is A*'s private open list. Every function only reads the mesh and
 * keeps no state between calls.
 */
#include <Korvel/ai/NavMeshQuery.h>

#include <CommonUtilities/MathConstants.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace Korvel
{
    namespace
    {
        using Vector2f = CommonUtilities::Vector2<float>;
        using Vector3f = CommonUtilities::Vector3<float>;

        // Does no bounds check; every caller passes indices that HasCorners or an explicit range
        // test has already accepted.
        Vector3f Position(const NavMeshPart& aPart, std::int32_t aIndex)
        {
            const auto& p = aPart.vertices[static_cast<std::size_t>(aIndex)].position;
            return { p.x, p.y, p.z };
        }

        // Only the first three indices are checked; any further indices are ignored by every query
        // here.
        bool HasCorners(const NavMeshPart& aPart, const NavMeshTriangle& aTriangle)
        {
            if (aTriangle.indices.size() < 3)
            {
                return false;
            }
            for (std::size_t k = 0; k < 3; ++k)
            {
                const std::int32_t index = aTriangle.indices[k];
                if (index < 0 || static_cast<std::size_t>(index) >= aPart.vertices.size())
                {
                    return false;
                }
            }
            return true;
        }

        // Unit normal of the edge from aFrom to aTo in the x-z plane; zero for a degenerate edge.
        Vector3f EdgeNormal(const Vector3f& aFrom, const Vector3f& aTo)
        {
            // The perpendicular (dz, 0, -dx) drops y. For example, from (0,0,0) to (1,0,0) it
            // gives (0,0,-1).
            return Vector3f(aTo.z - aFrom.z, 0.0f, -(aTo.x - aFrom.x)).GetNormalized();
        }

        // The z component of the 2D cross product of O→P and O→Q; it is positive when Q lies
        // counter-clockwise of P around O. For O=(0,0), P=(1,0), Q=(0,1): 1*1 - 0*0 = 1. In
        // SmoothPath the second coordinate is world z.
        float Cross(const Vector2f& aO, const Vector2f& aP, const Vector2f& aQ)
        {
            return (aP.x - aO.x) * (aQ.y - aO.y) - (aP.y - aO.y) * (aQ.x - aO.x);
        }

        // Vectors at or below the small-length threshold give zero, so a SmoothPath corner offset
        // then stays on the corner instead of dividing by zero.
        Vector2f Normalised(const Vector2f& aV)
        {
            const float lengthSqr = aV.LengthSqr();
            if (lengthSqr > CommonUtilities::SmallLengthSqr)
            {
                return aV / std::sqrt(lengthSqr);
            }
            return {};
        }

        // The open list of A*: a binary min-heap in an array that starts with
        // room for 8 entries and doubles. An entry orders first by f, then by h.
        struct OpenEntry
        {
            float f;
            float h;
            // Index into the first part's triangles, as FindPath uses it.
            std::int32_t index;
        };

        class OpenHeap
        {
        public:
            OpenHeap() { myEntries.reserve(8); }

            bool IsEmpty() const { return myEntries.empty(); }

            void Push(const OpenEntry& aEntry)
            {
                // The capacity doubles explicitly from the 8 reserved in the constructor (8, 16,
                // 32, ...), so growth does not depend on push_back's own policy.
                if (myEntries.size() == myEntries.capacity())
                {
                    myEntries.reserve(myEntries.capacity() * 2);
                }
                myEntries.push_back(aEntry);
                // Sift up: the new entry swaps with its parent while it orders before it.
                std::size_t child = myEntries.size() - 1;
                while (child > 0)
                {
                    const std::size_t parent = (child - 1) / 2;
                    if (!Before(myEntries[child], myEntries[parent]))
                    {
                        break;
                    }
                    std::swap(myEntries[child], myEntries[parent]);
                    child = parent;
                }
            }

            OpenEntry Pop()
            {
                // Precondition: the heap is not empty; FindPath checks IsEmpty first. The last
                // entry moves to the root and sifts down.
                const OpenEntry top = myEntries.front();
                myEntries.front() = myEntries.back();
                myEntries.pop_back();
                std::size_t parent = 0;
                const std::size_t count = myEntries.size();
                while (true)
                {
                    const std::size_t left = parent * 2 + 1;
                    if (left >= count)
                    {
                        break;
                    }
                    const std::size_t right = left + 1;
                    // Takes the child that orders first, so the parent ends up ordered before both
                    // children.
                    const std::size_t smaller = right < count && Before(myEntries[right], myEntries[left]) ? right : left;
                    if (!Before(myEntries[smaller], myEntries[parent]))
                    {
                        break;
                    }
                    std::swap(myEntries[smaller], myEntries[parent]);
                    parent = smaller;
                }
                return top;
            }

        private:
            // On equal f the entry with smaller h, nearer the goal, is taken first. Entries equal
            // in both have no defined order.
            static bool Before(const OpenEntry& aA, const OpenEntry& aB) { return aA.f < aB.f || (aA.f == aB.f && aA.h < aB.h); }

            std::vector<OpenEntry> myEntries;
        };

        float CentreDistance(const NavMeshTriangle& aA, const NavMeshTriangle& aB)
        {
            return (aA.centre - aB.centre).Length();
        }
    }

    bool NavPlane::IntersectRay(const NavRay& aRay, Vector3f& aOutPoint) const
    {
        const float denominator = normal.Dot(aRay.direction);
        // Parallel rays, also those lying in the plane, have no single point
        // on it: they do not hit.
        if (denominator == 0.0f || !std::isfinite(denominator))
        {
            return false;
        }
        // Example: plane point (0,0,0), normal (0,1,0), ray origin (0,100,0), direction (0,-1,0).
        // The denominator is -1, (point - origin)·normal is -100, so t = 100 and the hit is
        // (0,0,0).
        const float t = (point - aRay.origin).Dot(normal) / denominator;
        // Written as a negation so that a NaN t is rejected along with negative t.
        if (!(t >= 0.0f))
        {
            return false;
        }
        aOutPoint = aRay.origin + aRay.direction * t;
        return true;
    }

    namespace NavMeshQuery
    {
        bool ContainsPoint(const NavMeshPart& aPart, const NavMeshTriangle& aTriangle, const Vector3f& aPoint)
        {
            if (!HasCorners(aPart, aTriangle))
            {
                return false;
            }
            const Vector3f a = Position(aPart, aTriangle.indices[0]);
            const Vector3f b = Position(aPart, aTriangle.indices[1]);
            const Vector3f c = Position(aPart, aTriangle.indices[2]);
            // The centroid lies inside any non-degenerate triangle, so it fixes which side of each
            // edge is inwards.
            const Vector3f centroid = (a + b + c) * 0.33333334f;
            const Vector3f corners[3] = { a, b, c };
            for (int k = 0; k < 3; ++k)
            {
                const Vector3f& from = corners[k];
                const Vector3f& to = corners[(k + 1) % 3];
                Vector3f normal = EdgeNormal(from, to);
                // Every normal points inwards, whichever way the triangle winds.
                if ((centroid - from).Dot(normal) < 0.0f)
                {
                    normal = -normal;
                }
                // The test is strict, so points on an edge fail. EdgeNormal ignores y, so the
                // point's height plays no part; a degenerate edge has a zero normal, which gives 0
                // and rejects the point.
                if (!((aPoint - from).Dot(normal) > 0.0f))
                {
                    return false;
                }
            }
            return true;
        }

        bool IntersectTriangle(const NavMeshPart& aPart, const NavMeshTriangle& aTriangle, const NavRay& aRay, Vector3f& aOutPoint)
        {
            if (!HasCorners(aPart, aTriangle))
            {
                return false;
            }
            const Vector3f a = Position(aPart, aTriangle.indices[0]);
            const Vector3f b = Position(aPart, aTriangle.indices[1]);
            const Vector3f c = Position(aPart, aTriangle.indices[2]);
            // The cross product of two edges is the plane normal, left unnormalised, as NavPlane
            // allows.
            const NavPlane plane{ a, (b - a).Cross(c - a) };
            Vector3f point;
            // The hit point comes from the 3D plane, but containment is judged in x-z only.
            if (!plane.IntersectRay(aRay, point) || !ContainsPoint(aPart, aTriangle, point))
            {
                return false;
            }
            aOutPoint = point;
            return true;
        }

        // Identity is by address, so a copied triangle, such as one from FindPath's output, is
        // found in no part and gives -1.
        std::int32_t FindPart(const NavMesh& aMesh, const NavMeshTriangle* aTriangle)
        {
            if (aTriangle == nullptr)
            {
                return -1;
            }
            for (std::size_t p = 0; p < aMesh.size(); ++p)
            {
                const std::vector<NavMeshTriangle>& triangles = aMesh[p].triangles;
                const std::int32_t index = aTriangle->index;
                if (index >= 0 && static_cast<std::size_t>(index) < triangles.size() && &triangles[static_cast<std::size_t>(index)] == aTriangle)
                {
                    return static_cast<std::int32_t>(p);
                }
            }
            return -1;
        }

        bool Raycast(const NavMesh& aMesh, const NavRay& aRay, Vector3f& aOutPoint, const NavMeshTriangle*& aOutTriangle, const NavMeshTriangle* aHint,
                     std::int32_t aMaxCount)
        {
            aOutTriangle = nullptr;
            // The nearest hit so far, as a squared distance. Hits at the same distance keep the
            // first one tested because the comparison is strict.
            float best = std::numeric_limits<float>::max();
            const auto test = [&](const NavMeshPart& aPart, const NavMeshTriangle& aTriangle) {
                Vector3f point;
                if (!IntersectTriangle(aPart, aTriangle, aRay, point))
                {
                    return;
                }
                const float distanceSqr = (point - aRay.origin).LengthSqr();
                if (distanceSqr < best)
                {
                    best = distanceSqr;
                    aOutPoint = point;
                    aOutTriangle = &aTriangle;
                }
            };
            // A hint found in no part gives -1, which matches no p, so nothing is tested and
            // Raycast returns false.
            const std::int32_t hintPart = FindPart(aMesh, aHint);
            for (std::size_t p = 0; p < aMesh.size(); ++p)
            {
                const NavMeshPart& part = aMesh[p];
                if (aHint == nullptr)
                {
                    for (const NavMeshTriangle& triangle : part.triangles)
                    {
                        test(part, triangle);
                    }
                    continue;
                }
                if (hintPart != static_cast<std::int32_t>(p))
                {
                    continue;
                }
                // Breadth first from the hint. A triangle may be queued more
                // than once before it is taken; every take counts.
                std::vector<std::uint8_t> unvisited(part.triangles.size(), 1);
                // FindPart only returns a part whose triangles hold the hint at aHint->index, so
                // this seed index is in range.
                std::deque<std::int32_t> queue{ aHint->index };
                std::int32_t taken = 0;
                // aMaxCount bounds takes, not distinct triangles; zero or less tests nothing.
                while (!queue.empty() && taken < aMaxCount)
                {
                    const std::int32_t index = queue.front();
                    queue.pop_front();
                    ++taken;
                    const NavMeshTriangle& triangle = part.triangles[static_cast<std::size_t>(index)];
                    unvisited[static_cast<std::size_t>(index)] = 0;
                    for (const std::int32_t neighbour : triangle.neighbours)
                    {
                        if (neighbour >= 0 && static_cast<std::size_t>(neighbour) < unvisited.size() && unvisited[static_cast<std::size_t>(neighbour)] != 0)
                        {
                            queue.push_back(neighbour);
                        }
                    }
                    // The test runs after the neighbours are queued. Its place in the loop does
                    // not change which hit wins, because best keeps the nearest.
                    test(part, triangle);
                }
            }
            return aOutTriangle != nullptr;
        }

        const NavMeshTriangle* FindTriangleBelow(const NavMesh& aMesh, const Vector3f& aPoint)
        {
            // Only triangles whose plane the ray meets at t >= 0 count, i.e. at most 100 units
            // above the point. Without a hint the 10240 limit is not used, since every triangle is
            // tested.
            const NavRay ray{ { aPoint.x, aPoint.y + 100.0f, aPoint.z }, { 0.0f, -1.0f, 0.0f } };
            Vector3f point;
            const NavMeshTriangle* triangle = nullptr;
            Raycast(aMesh, ray, point, triangle, nullptr, 10240);
            return triangle;
        }

        bool FindPath(const NavMesh& aMesh, std::int32_t aStart, std::int32_t aGoal, std::vector<NavMeshTriangle>& aOutPath)
        {
            if (aMesh.empty())
            {
                return false;
            }
            const std::vector<NavMeshTriangle>& triangles = aMesh.front().triangles;
            const std::size_t count = triangles.size();
            if (aStart < 0 || aGoal < 0 || static_cast<std::size_t>(aStart) >= count || static_cast<std::size_t>(aGoal) >= count)
            {
                return false;
            }
            // The starting g and f for unvisited triangles, so the first reach of a neighbour with
            // a smaller f is recorded.
            constexpr float Unreached = 2147483648.0f;
            std::vector<float> g(count, Unreached);
            std::vector<float> f(count, Unreached);
            std::vector<std::uint8_t> closed(count, 0);
            std::vector<std::int32_t> predecessor(count, -1);
            g[static_cast<std::size_t>(aStart)] = 0.0f;
            f[static_cast<std::size_t>(aStart)] = 0.0f;
            const NavMeshTriangle& goal = triangles[static_cast<std::size_t>(aGoal)];
            OpenHeap open;
            std::int32_t current = aStart;
            // The loop ends when the goal is popped; when start equals goal it never runs and the
            // path is that one triangle.
            while (current != aGoal)
            {
                const NavMeshTriangle& here = triangles[static_cast<std::size_t>(current)];
                for (const std::int32_t n : here.neighbours)
                {
                    if (n < 0 || static_cast<std::size_t>(n) >= count || closed[static_cast<std::size_t>(n)] != 0)
                    {
                        continue;
                    }
                    const NavMeshTriangle& next = triangles[static_cast<std::size_t>(n)];
                    // g grows by the 3D distance between centres, while h below uses only x and z.
                    const float tentative = g[static_cast<std::size_t>(current)] + CentreDistance(here, next);
                    const float dz = next.centre.z - goal.centre.z;
                    const float dx = next.centre.x - goal.centre.x;
                    // Straight-line x-z distance to the goal centre; e.g. a centre offset (3, 4)
                    // from the goal gives h = 5.
                    const float h = std::sqrt(dz * dz + dx * dx);
                    // An improved neighbour is pushed again without removing its older heap entry,
                    // as the heap has no decrease-key; the older entry stays in the heap.
                    if (tentative + h < f[static_cast<std::size_t>(n)])
                    {
                        g[static_cast<std::size_t>(n)] = tentative;
                        f[static_cast<std::size_t>(n)] = tentative + h;
                        predecessor[static_cast<std::size_t>(n)] = current;
                        open.Push({ tentative + h, h, n });
                    }
                }
                if (open.IsEmpty())
                {
                    return false;
                }
                // Each popped triangle is marked closed, so later neighbour scans skip it.
                current = open.Pop().index;
                closed[static_cast<std::size_t>(current)] = 1;
            }
            // Every predecessor was set by a triangle expanded before it, so
            // the walk ends at the start within count steps.
            std::vector<std::int32_t> chain{ aGoal };
            // The chain.size() > count check stops the walk if the predecessors ever loop.
            while (chain.back() != aStart)
            {
                const std::int32_t previous = predecessor[static_cast<std::size_t>(chain.back())];
                if (previous < 0 || chain.size() > count)
                {
                    return false;
                }
                chain.push_back(previous);
            }
            // Appends rather than replaces, so any existing contents of aOutPath stay in front.
            aOutPath.reserve(aOutPath.size() + chain.size());
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            {
                aOutPath.push_back(triangles[static_cast<std::size_t>(*it)]);
            }
            return true;
        }

        // Shared corners are looked up in the first part's vertices, whichever part the triangles
        // came from.
        NavPortal GetPortal(const NavMesh& aMesh, const NavMeshTriangle& aFrom, const NavMeshTriangle& aTo)
        {
            const Vector2f c1(aFrom.centre.x, aFrom.centre.z);
            const Vector2f c2(aTo.centre.x, aTo.centre.z);
            if (aMesh.empty())
            {
                const Vector2f middle = (c1 + c2) * 0.5f;
                return { middle, middle };
            }
            const NavMeshPart& part = aMesh.front();
            std::int32_t shared[2] = { -1, -1 };
            int sharedCount = 0;
            for (const std::int32_t a : aFrom.indices)
            {
                for (const std::int32_t b : aTo.indices)
                {
                    // The shared[0] != a check keeps a repeated index from filling both ends of
                    // the edge.
                    if (a == b && sharedCount < 2 && a >= 0 && static_cast<std::size_t>(a) < part.vertices.size() && (sharedCount == 0 || shared[0] != a))
                    {
                        shared[sharedCount++] = a;
                    }
                }
            }
            if (sharedCount < 2)
            {
                // Not an edge: the way through is the one shared corner, or
                // without one the midpoint of the two centres.
                Vector2f point = (c1 + c2) * 0.5f;
                if (sharedCount == 1)
                {
                    const Vector3f corner = Position(part, shared[0]);
                    point = { corner.x, corner.z };
                }
                return { point, point };
            }
            const Vector3f a3 = Position(part, shared[0]);
            const Vector3f b3 = Position(part, shared[1]);
            const Vector2f a(a3.x, a3.z);
            const Vector2f b(b3.x, b3.z);
            // Equals Cross(c1, c2, a) > 0: whether a lies counter-clockwise of the line between
            // the centres. For c1=(0,0), c2=(1,0), a=(0.5,1) it gives 1, so a is the left end.
            if ((c2.x - c1.x) * (a.y - c1.y) - (c2.y - c1.y) * (a.x - c1.x) > 0.0f)
            {
                return { a, b };
            }
            return { b, a };
        }

        // An empty corridor appends nothing; a single triangle gives just start and goal.
        void SmoothPath(const NavMesh& aMesh, std::vector<Vector2f>& aOutPath, const Vector2f& aStart, const Vector2f& aGoal,
                        const std::vector<NavMeshTriangle>& aCorridor)
        {
            if (aCorridor.empty())
            {
                return;
            }
            if (aCorridor.size() == 1)
            {
                aOutPath.push_back(aStart);
                aOutPath.push_back(aGoal);
                return;
            }
            std::vector<NavPortal> portals;
            portals.reserve(aCorridor.size());
            for (std::size_t i = 0; i + 1 < aCorridor.size(); ++i)
            {
                portals.push_back(GetPortal(aMesh, aCorridor[i], aCorridor[i + 1]));
            }
            // The goal becomes a closing portal with both ends at the goal, so the funnel must
            // finally narrow onto it.
            portals.push_back({ aGoal, aGoal });
            const std::size_t n = portals.size();

            aOutPath.push_back(aStart);
            Vector2f apex = aStart;
            // left and right are the portal indices whose left and right ends bound the funnel
            // seen from apex; both start at portal 0.
            std::size_t left = 0;
            std::size_t right = 0;
            std::size_t i = 1;
            // After the funnel closes over a corner it starts again at the
            // first portal past the corner; the end test comes before each
            // portal is read.
            const auto restart = [&](std::size_t aFrom, bool aSkipRight) {
                std::size_t k = aFrom;
                while (k < n && (aSkipRight ? portals[k].right : portals[k].left) == apex)
                {
                    ++k;
                }
                return k;
            };
            while (i < n)
            {
                const Vector2f l = portals[i].left;
                // A new left end is taken only when it differs from the current one and does not
                // lie counter-clockwise of it, i.e. it narrows the funnel. If it has also passed
                // the right side, the right end becomes a corner.
                if (!(l == portals[left].left) && Cross(apex, portals[left].left, l) <= 0.0f)
                {
                    if (Cross(apex, portals[right].right, l) < 0.0f)
                    {
                        const Vector2f corner = portals[right].right;
                        // The waypoint moves 10 units from the corner along its portal; e.g.
                        // corner (0,0) with the other end at (20,0) gives (10,0).
                        aOutPath.push_back(corner + Normalised(portals[right].left - corner) * 10.0f);
                        apex = corner;
                        // Portals whose right end is the new apex are skipped, since from the apex
                        // they cannot narrow the funnel.
                        const std::size_t k = restart(right + 1, true);
                        if (k >= n)
                        {
                            break;
                        }
                        // The funnel restarts with both sides on the first portal past the corner.
                        left = right = i = k;
                    }
                    else
                    {
                        left = i;
                    }
                }
                const Vector2f r = portals[i].right;
                if (!(r == portals[right].right) && Cross(apex, portals[right].right, r) >= 0.0f)
                {
                    // The mirror of the left-side case: a right end that has passed the left side
                    // makes the left end a corner.
                    if (Cross(apex, portals[left].left, r) > 0.0f)
                    {
                        const Vector2f corner = portals[left].left;
                        aOutPath.push_back(corner + Normalised(portals[left].right - corner) * 10.0f);
                        apex = corner;
                        const std::size_t k = restart(left + 1, false);
                        if (k >= n)
                        {
                            break;
                        }
                        left = right = i = k;
                    }
                    else
                    {
                        right = i;
                    }
                }
                ++i;
            }
            // The goal is appended whether the loop ran out or a restart found no portal past the
            // last corner.
            aOutPath.push_back(aGoal);
        }
    }
}
