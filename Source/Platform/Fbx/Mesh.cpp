// Polygon access, triangulation and tangent generation of a mesh.
#include <Platform/Fbx/Scene.h>

#include <algorithm>
#include <cmath>

namespace Korvel::Fbx
{
	int32_t Mesh::PolygonSize(int32_t p) const
	{
		if (p < 0 || p >= PolygonCount())
			return 0;
		return static_cast<int32_t>(polygonStarts[p + 1] - polygonStarts[p]);
	}

	int64_t Mesh::PolygonVertexIndex(int32_t p, int32_t k) const
	{
		if (k < 0 || k >= PolygonSize(p))
			return -1;
		return static_cast<int64_t>(polygonStarts[p]) + k;
	}

	int32_t Mesh::PolygonVertex(int32_t p, int32_t k) const
	{
		const int64_t v = PolygonVertexIndex(p, k);
		return v < 0 ? -1 : polygonVertices[static_cast<size_t>(v)];
	}

	int64_t Mesh::ElementEntry(const LayerElement& aElement, int32_t p, int32_t k) const
	{
		int64_t entry = -1;
		switch (aElement.mapping)
		{
		case MappingMode::ByControlPoint: entry = PolygonVertex(p, k); break;
		case MappingMode::ByPolygonVertex: entry = PolygonVertexIndex(p, k); break;
		case MappingMode::ByPolygon: entry = p >= 0 && p < PolygonCount() ? p : -1; break;
		case MappingMode::AllSame: entry = 0; break;
		default: return -1;
		}
		if (entry < 0)
			return -1;
		return aElement.reference == ReferenceMode::Direct ? entry : aElement.IndexAt(entry);
	}

	int64_t Mesh::TextureUVIndex(int32_t p, int32_t k) const
	{
		if (uvs.empty())
			return -1;
		return ElementEntry(uvs.front(), p, k);
	}

	namespace
	{
		// Ear clipping of one polygon in its own plane; corners are positions
		// 0..n-1 of aPoints. Falls back to a fan when no ear can be found
		// (self-intersecting or degenerate outlines).
		void ClipEars(const std::vector<Vec3>& aPoints, std::vector<int>& aOut, uint64_t& aBudget)
		{
			const size_t n = aPoints.size();
			if (n == 3)
			{
				aOut.insert(aOut.end(), { 0, 1, 2 });
				return;
			}
			Vec3 normal;
			for (size_t i = 0; i < n; ++i)
			{
				const Vec3& a = aPoints[i];
				const Vec3& b = aPoints[(i + 1) % n];
				normal = normal + Vec3{ (a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y) };
			}
			std::vector<int> remaining(n);
			for (size_t i = 0; i < n; ++i)
				remaining[i] = static_cast<int>(i);
			auto inside = [&](const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
				return Dot(Cross(b - a, p - a), normal) >= 0 && Dot(Cross(c - b, p - b), normal) >= 0 && Dot(Cross(a - c, p - c), normal) >= 0;
			};
			// Clipping costs up to n^2 per ear: a mesh spends a bounded budget on
			// it, so a hostile file of huge polygons cannot stall the import;
			// past the budget (and for very large outlines) a fan is used.
			while (remaining.size() > 3 && n <= 256 && aBudget > 0)
			{
				bool clipped = false;
				for (size_t i = 0; i < remaining.size(); ++i)
				{
					const size_t m = remaining.size();
					// Corners (i, i+1, i+2): a convex quad splits as (0, 1, 2), (0, 2, 3).
					const int ia = remaining[i], ib = remaining[(i + 1) % m], ic = remaining[(i + 2) % m];
					const Vec3 &a = aPoints[ia], &b = aPoints[ib], &c = aPoints[ic];
					if (Dot(Cross(b - a, c - b), normal) <= 0)
						continue; // reflex or flat corner
					bool ear = true;
					aBudget -= std::min<uint64_t>(aBudget, remaining.size());
					for (int other : remaining)
						if (other != ia && other != ib && other != ic && !(aPoints[other] == a) && !(aPoints[other] == b) && !(aPoints[other] == c) && inside(aPoints[other], a, b, c))
						{
							ear = false;
							break;
						}
					if (!ear)
						continue;
					aOut.insert(aOut.end(), { ia, ib, ic });
					remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>((i + 1) % m));
					clipped = true;
					break;
				}
				if (!clipped)
					break; // no ear: finish with a fan
			}
			for (size_t i = 1; i + 1 < remaining.size(); ++i)
				aOut.insert(aOut.end(), { remaining[0], remaining[i], remaining[i + 1] });
		}

		template <typename T>
		std::vector<T> Pick(const std::vector<T>& aSource, const std::vector<int64_t>& aPicks, size_t aStride, T aFill)
		{
			std::vector<T> out;
			out.reserve(aPicks.size() * aStride);
			for (int64_t i : aPicks)
				for (size_t c = 0; c < aStride; ++c)
				{
					const size_t at = static_cast<size_t>(i) * aStride + c;
					out.push_back(i >= 0 && at < aSource.size() ? aSource[at] : aFill);
				}
			return out;
		}
	}

	bool Mesh::Triangulate(bool aLegacy)
	{
		const int32_t count = PolygonCount();
		bool anyWork = false;
		for (int32_t p = 0; p < count; ++p)
		{
			const int32_t size = PolygonSize(p);
			if (size < 3 && aLegacy)
				return false;
			anyWork |= size != 3;
		}
		if (!anyWork)
			return true;
		auto mappable = [](const LayerElement& e) { return e.mapping != MappingMode::ByEdge; };
		for (const auto* list : { &normals, &tangents, &binormals, &uvs, &colors })
			if (!std::all_of(list->begin(), list->end(), mappable))
				return false;
		for (const MaterialElement& m : materials)
			if (m.mapping == MappingMode::ByEdge)
				return false;

		std::vector<int64_t> oldCorner; // new corner -> old corner
		std::vector<int64_t> oldPolygon; // new triangle -> old polygon
		oldCorner.reserve(polygonVertices.size() * 2);
		std::vector<Vec3> points;
		std::vector<int> triangles;
		uint64_t budget = 50'000'000;
		for (int32_t p = 0; p < count; ++p)
		{
			const int32_t size = PolygonSize(p);
			if (size < 3)
				continue;
			points.clear();
			triangles.clear();
			for (int32_t k = 0; k < size; ++k)
			{
				const Vec4& c = controlPoints[static_cast<size_t>(PolygonVertex(p, k))];
				points.push_back({ c.x, c.y, c.z });
			}
			ClipEars(points, triangles, budget);
			for (size_t t = 0; t < triangles.size(); t += 3)
			{
				for (int j = 0; j < 3; ++j)
					oldCorner.push_back(polygonStarts[p] + triangles[t + j]);
				oldPolygon.push_back(p);
			}
		}

		auto remap = [&](LayerElement& e) {
			const std::vector<int64_t>* picks = e.mapping == MappingMode::ByPolygonVertex ? &oldCorner : e.mapping == MappingMode::ByPolygon ? &oldPolygon : nullptr;
			if (!picks)
				return;
			if (e.reference == ReferenceMode::Direct)
				e.direct = Pick(e.direct, *picks, static_cast<size_t>(e.components), 0.0);
			else
				e.index = Pick(e.index, *picks, 1, int32_t(-1));
		};
		for (auto* list : { &normals, &tangents, &binormals, &uvs, &colors })
			for (LayerElement& e : *list)
				remap(e);
		for (MaterialElement& m : materials)
			if (m.mapping == MappingMode::ByPolygon)
				m.indices = Pick(m.indices, oldPolygon, 1, int32_t(-1));

		std::vector<int32_t> corners;
		corners.reserve(oldCorner.size());
		for (int64_t c : oldCorner)
			corners.push_back(polygonVertices[static_cast<size_t>(c)]);
		polygonVertices = std::move(corners);
		polygonStarts.resize(oldPolygon.size() + 1);
		for (size_t t = 0; t <= oldPolygon.size(); ++t)
			polygonStarts[t] = static_cast<uint32_t>(3 * t);
		return true;
	}

	void Mesh::InitTextureUV()
	{
		LayerElement uv;
		uv.name = "UVChannel_1";
		uv.components = 2;
		uv.mapping = MappingMode::ByPolygonVertex;
		uv.reference = ReferenceMode::IndexToDirect;
		uv.direct = { 0.0, 0.0 };
		uv.index.assign(polygonVertices.size(), 0);
		uvs.push_back(std::move(uv));
	}

	bool Mesh::GenerateTangentsData(int aUVSet, bool aOverwrite)
	{
		if (aUVSet < 0 || static_cast<size_t>(aUVSet) >= uvs.size() || normals.empty())
			return false;
		const bool makeTangents = aOverwrite || tangents.empty();
		const bool makeBinormals = aOverwrite || binormals.empty();
		if (!makeTangents && !makeBinormals)
			return true;
		const LayerElement& uv = uvs[static_cast<size_t>(aUVSet)];
		const LayerElement& normal = normals.front();
		const size_t cornerCount = polygonVertices.size();
		auto position = [&](int32_t p, int32_t k) {
			const Vec4& c = controlPoints[static_cast<size_t>(PolygonVertex(p, k))];
			return Vec3{ c.x, c.y, c.z };
		};
		auto texcoord = [&](int32_t p, int32_t k) {
			const auto v = uv.DirectAt(ElementEntry(uv, p, k));
			return std::pair<double, double>{ v[0], v[1] };
		};
		LayerElement tangentOut, binormalOut;
		for (LayerElement* e : { &tangentOut, &binormalOut })
		{
			e->mapping = MappingMode::ByPolygonVertex;
			e->reference = ReferenceMode::Direct;
			e->components = 3;
			e->direct.resize(cornerCount * 3);
		}
		// Corners belong to one polygon each: the fan triangles of a polygon
		// add their UV gradients into its corners, then the polygon is done.
		std::vector<Vec3> accumT, accumB;
		for (int32_t p = 0; p < PolygonCount(); ++p)
		{
			const int32_t size = PolygonSize(p);
			accumT.assign(static_cast<size_t>(size), Vec3{});
			accumB.assign(static_cast<size_t>(size), Vec3{});
			for (int32_t i = 1; i + 1 < size; ++i)
			{
				const int32_t ks[3] = { 0, i, i + 1 };
				const Vec3 e1 = position(p, ks[1]) - position(p, ks[0]);
				const Vec3 e2 = position(p, ks[2]) - position(p, ks[0]);
				const auto [u0, v0] = texcoord(p, ks[0]);
				const auto [u1, v1] = texcoord(p, ks[1]);
				const auto [u2, v2] = texcoord(p, ks[2]);
				const double du1 = u1 - u0, dv1 = v1 - v0, du2 = u2 - u0, dv2 = v2 - v0;
				const double r = du1 * dv2 - du2 * dv1;
				if (std::abs(r) < 1e-20)
					continue;
				const Vec3 t = (e1 * dv2 - e2 * dv1) * (1.0 / r);
				const Vec3 b = (e2 * du1 - e1 * du2) * (1.0 / r);
				for (int32_t k : ks)
				{
					accumT[static_cast<size_t>(k)] = accumT[static_cast<size_t>(k)] + t;
					accumB[static_cast<size_t>(k)] = accumB[static_cast<size_t>(k)] + b;
				}
			}
			for (int32_t k = 0; k < size; ++k)
			{
				const size_t v = static_cast<size_t>(PolygonVertexIndex(p, k));
				const auto nv = normal.DirectAt(ElementEntry(normal, p, k));
				Vec3 n{ nv[0], nv[1], nv[2] };
				const double nl = Length(n);
				n = nl > 0 ? n * (1.0 / nl) : Vec3{ 0, 1, 0 };
				// Gram-Schmidt against the normal; without a usable UV gradient
				// any direction perpendicular to the normal serves.
				const Vec3& at = accumT[static_cast<size_t>(k)];
				Vec3 t = at - n * Dot(n, at);
				if (Length(t) < 1e-12)
					t = Cross(std::abs(n.x) < 0.9 ? Vec3{ 1, 0, 0 } : Vec3{ 0, 1, 0 }, n);
				t = t * (1.0 / Length(t));
				Vec3 b = Cross(n, t);
				if (Dot(b, accumB[static_cast<size_t>(k)]) < 0)
					b = b * -1.0;
				double* tOut = &tangentOut.direct[v * 3];
				double* bOut = &binormalOut.direct[v * 3];
				tOut[0] = t.x, tOut[1] = t.y, tOut[2] = t.z;
				bOut[0] = b.x, bOut[1] = b.y, bOut[2] = b.z;
			}
		}
		if (makeTangents)
		{
			tangents.clear();
			tangents.push_back(std::move(tangentOut));
		}
		if (makeBinormals)
		{
			binormals.clear();
			binormals.push_back(std::move(binormalOut));
		}
		return true;
	}
}
