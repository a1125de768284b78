// Polygon access, triangulation and tangent generation of a mesh.
#include <Platform/Fbx/Scene.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Korvel::Fbx
{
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
		// (self-intersecting or degenerate outlines). True when the fan was
		// made only because the budget had run out.
		bool ClipEars(const std::vector<Vec3>& aPoints, std::vector<int>& aOut, uint64_t& aBudget)
		{
			const size_t n = aPoints.size();
			if (n == 3)
			{
				aOut.insert(aOut.end(), { 0, 1, 2 });
				return false;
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
			// Clipping costs up to n^2 per ear: it spends from a bounded budget
			// (theEarClippingBudget); past the budget (and for very large
			// outlines) a fan is used.
			bool noEar = false;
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
				{
					noEar = true; // finish with a fan
					break;
				}
			}
			for (size_t i = 1; i + 1 < remaining.size(); ++i)
				aOut.insert(aOut.end(), { remaining[0], remaining[i], remaining[i + 1] });
			return remaining.size() > 3 && n <= 256 && !noEar;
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
		ClippingBudget budget;
		return Triangulate(aLegacy, budget);
	}

	bool Mesh::Triangulate(bool aLegacy, ClippingBudget& aBudget)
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
			if (ClipEars(points, triangles, aBudget.cornerTests))
				++aBudget.fannedPastBudget;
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

	void Mesh::ReverseWinding()
	{
		const int32_t count = PolygonCount();
		// Corner c of a polygon of n corners moves to (n - c) % n.
		auto reverse = [&](auto& aValues, size_t aStride) {
			if (aValues.size() < polygonVertices.size() * aStride)
				return;
			for (int32_t p = 0; p < count; ++p)
			{
				const size_t first = (static_cast<size_t>(polygonStarts[p]) + 1) * aStride;
				const size_t end = static_cast<size_t>(polygonStarts[p + 1]) * aStride;
				if (end <= first)
					continue;
				// Reversing the corners after the first, stride by stride.
				std::reverse(aValues.begin() + static_cast<std::ptrdiff_t>(first), aValues.begin() + static_cast<std::ptrdiff_t>(end));
				for (size_t at = first; at < end; at += aStride)
					std::reverse(aValues.begin() + static_cast<std::ptrdiff_t>(at), aValues.begin() + static_cast<std::ptrdiff_t>(at + aStride));
			}
		};
		for (auto* list : { &normals, &tangents, &binormals, &uvs, &colors })
			for (LayerElement& e : *list)
			{
				if (e.mapping != MappingMode::ByPolygonVertex)
					continue;
				if (e.reference == ReferenceMode::Direct)
					reverse(e.direct, static_cast<size_t>(std::max(e.components, 1)));
				else
					reverse(e.index, 1);
			}
		reverse(polygonVertices, 1);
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

	namespace
	{
		// Corners that share position, normal and UV (and the UV mapping's
		// handedness) share one tangent frame, as standard tangent-space
		// generators weld them. Keys compare bit for bit, -0 as +0.
		uint64_t KeyBits(double aValue)
		{
			if (aValue == 0.0)
				aValue = 0.0;
			uint64_t bits = 0;
			std::memcpy(&bits, &aValue, sizeof(bits));
			return bits;
		}

		uint64_t Mix(uint64_t aValue)
		{
			aValue ^= aValue >> 30;
			aValue *= 0xbf58476d1ce4e5b9ull;
			aValue ^= aValue >> 27;
			aValue *= 0x94d049bb133111ebull;
			return aValue ^ (aValue >> 31);
		}

		// Whether two entries of an element hold the same first aCount values
		// (bit for bit, either zero alike; a missing entry reads as zeros).
		bool SameEntry(const LayerElement& aElement, int64_t aA, int64_t aB, int aCount)
		{
			if (aA == aB)
				return true;
			const auto a = aElement.DirectAt(aA);
			const auto b = aElement.DirectAt(aB);
			for (int i = 0; i < aCount; ++i)
				if (KeyBits(a[static_cast<size_t>(i)]) != KeyBits(b[static_cast<size_t>(i)]))
					return false;
			return true;
		}

		// For each control point, the first control point at the same position
		// (bit for bit): corners of both share their frames.
		std::vector<int32_t> GroupByPosition(const std::vector<Vec4>& aPoints)
		{
			std::vector<int32_t> group(aPoints.size());
			size_t size = 16;
			while (size < aPoints.size() * 2)
				size *= 2;
			std::vector<int32_t> table(size, -1);
			for (size_t c = 0; c < aPoints.size(); ++c)
			{
				const Vec4& p = aPoints[c];
				const uint64_t bits[3] = { KeyBits(p.x), KeyBits(p.y), KeyBits(p.z) };
				size_t slot = Mix(Mix(Mix(bits[0]) ^ bits[1]) ^ bits[2]) & (size - 1);
				for (; table[slot] >= 0; slot = (slot + 1) & (size - 1))
				{
					const Vec4& q = aPoints[static_cast<size_t>(table[slot])];
					if (KeyBits(q.x) == bits[0] && KeyBits(q.y) == bits[1] && KeyBits(q.z) == bits[2])
						break;
				}
				if (table[slot] < 0)
					table[slot] = static_cast<int32_t>(c);
				group[c] = table[slot];
			}
			return group;
		}

		double CornerAngle(const Vec3& aAt, const Vec3& aA, const Vec3& aB)
		{
			const Vec3 u = aA - aAt, v = aB - aAt;
			const double lu = Length(u), lv = Length(v);
			if (lu <= 0 || lv <= 0)
				return 0;
			return std::acos(std::clamp(Dot(u, v) / (lu * lv), -1.0, 1.0));
		}

		// 72 bytes: a mesh has about one per control point, all held at once.
		struct Frame
		{
			int32_t polygon = 0; // a corner that has the frame: its polygon and position in it
			int32_t corner = 0;
			// That corner's entries of the normal and UV elements (entries are
			// corner or control-point numbers or int32 indices: they fit).
			int32_t normalEntry = -1;
			int32_t uvEntry = -1;
			uint32_t next = UINT32_MAX; // the next frame at the same position
			bool mirrored = false;
			Vec3 tangent, bitangent;
		};

		// One polygon's corner directions: each corner's UV-space tangent and
		// bitangent, summed over the fan triangles that touch it, weighted by
		// the corner's angle in each; the polygon's UV winding tells a
		// mirrored mapping. Its lists are reused from polygon to polygon.
		class PolygonGradients
		{
		public:
			void Measure(const Mesh& aMesh, const LayerElement& aUV, int32_t aPolygon)
			{
				const int32_t size = aMesh.PolygonSize(aPolygon);
				const size_t first = aMesh.polygonStarts[static_cast<size_t>(aPolygon)];
				myPoints.resize(static_cast<size_t>(size));
				myTexcoords.resize(static_cast<size_t>(size));
				myTangents.assign(static_cast<size_t>(size), Vec3{});
				myBitangents.assign(static_cast<size_t>(size), Vec3{});
				for (int32_t k = 0; k < size; ++k)
				{
					myPoints[static_cast<size_t>(k)] = Position(aMesh, aMesh.polygonVertices[first + static_cast<size_t>(k)]);
					const auto t = aUV.DirectAt(aMesh.ElementEntry(aUV, aPolygon, k));
					myTexcoords[static_cast<size_t>(k)] = { t[0], t[1] };
				}
				double uvArea = 0;
				for (int32_t i = 1; i + 1 < size; ++i)
					uvArea += AddFanTriangle(static_cast<size_t>(i));
				myMirrored = uvArea < 0;
			}

			const Vec3& Tangent(int32_t aK) const { return myTangents[static_cast<size_t>(aK)]; }
			const Vec3& Bitangent(int32_t aK) const { return myBitangents[static_cast<size_t>(aK)]; }
			bool Mirrored() const { return myMirrored; }

		private:
			static Vec3 Position(const Mesh& aMesh, int32_t aControlPoint)
			{
				if (aControlPoint < 0 || static_cast<size_t>(aControlPoint) >= aMesh.controlPoints.size())
					return Vec3{};
				const Vec4& c = aMesh.controlPoints[static_cast<size_t>(aControlPoint)];
				return Vec3{ c.x, c.y, c.z };
			}

			// Fan triangle (0, i, i + 1): adds its directions to its corners;
			// returns its signed UV area (doubled).
			double AddFanTriangle(size_t aI)
			{
				const size_t ks[3] = { 0, aI, aI + 1 };
				const Vec3& p0 = myPoints[0];
				const Vec3& p1 = myPoints[aI];
				const Vec3& p2 = myPoints[aI + 1];
				const auto& t0 = myTexcoords[0];
				const auto& t1 = myTexcoords[aI];
				const auto& t2 = myTexcoords[aI + 1];
				const Vec3 e1 = p1 - p0, e2 = p2 - p0;
				const double du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1], du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
				const double r = du1 * dv2 - du2 * dv1;
				if (std::abs(r) < 1e-20)
					return r;
				Vec3 t = (e1 * dv2 - e2 * dv1) * (1.0 / r);
				Vec3 b = (e2 * du1 - e1 * du2) * (1.0 / r);
				const double lt = Length(t), lb = Length(b);
				if (!(lt > 0) || !(lb > 0) || !std::isfinite(lt) || !std::isfinite(lb))
					return r;
				t = t * (1.0 / lt);
				b = b * (1.0 / lb);
				const double angles[3] = { CornerAngle(p0, p1, p2), CornerAngle(p1, p2, p0), CornerAngle(p2, p0, p1) };
				for (int j = 0; j < 3; ++j)
				{
					const size_t k = ks[j];
					myTangents[k] = myTangents[k] + t * angles[j];
					myBitangents[k] = myBitangents[k] + b * angles[j];
				}
				return r;
			}

			std::vector<Vec3> myPoints, myTangents, myBitangents;
			std::vector<std::array<double, 2>> myTexcoords;
			bool myMirrored = false;
		};

		// The tangent frames of a mesh and which corners have them. Frames are
		// found through their position: each group of control points at one
		// position keeps a short list of its frames, told apart by normal, UV
		// and mirroring.
		class FrameTable
		{
		public:
			FrameTable(const Mesh& aMesh, const LayerElement& aNormal, const LayerElement& aUV)
				: myMesh(aMesh)
				, myNormal(aNormal)
				, myUV(aUV)
				, myPointGroup(GroupByPosition(aMesh.controlPoints))
				, myGroupFrames(aMesh.controlPoints.size(), UINT32_MAX)
				, myCornerFrame(aMesh.polygonVertices.size(), 0)
				, myPointFrame(aMesh.controlPoints.size(), theNoFrame)
			{
				myFrames.reserve(aMesh.controlPoints.size());
			}

			// Adds corner k of polygon p's directions to its frame, made first
			// when the corner's position has no frame that matches it.
			void AddCorner(int32_t aP, int32_t aK, const PolygonGradients& aGradients)
			{
				const size_t v = myMesh.polygonStarts[static_cast<size_t>(aP)] + static_cast<size_t>(aK);
				const int32_t point = myMesh.polygonVertices[v];
				const uint32_t frame = FindOrAddFrame(aP, aK, point, aGradients.Mirrored());
				myFrames[frame].tangent = myFrames[frame].tangent + aGradients.Tangent(aK);
				myFrames[frame].bitangent = myFrames[frame].bitangent + aGradients.Bitangent(aK);
				myCornerFrame[v] = static_cast<int32_t>(frame);
				int32_t& atPoint = myPointFrame[static_cast<size_t>(point)];
				atPoint = atPoint == theNoFrame || atPoint == static_cast<int32_t>(frame) ? static_cast<int32_t>(frame) : theSeveralFrames;
			}

			// The frames as a tangent and a binormal element. One frame per
			// control point (a smooth surface without seams) maps them by
			// control point with no index arrays; otherwise by corner through
			// each corner's frame. The lookup tables are freed first.
			void Write(LayerElement& aTangents, LayerElement& aBinormals)
			{
				const bool byControlPoint = std::none_of(myPointFrame.begin(), myPointFrame.end(), [](int32_t f) { return f == theSeveralFrames; });
				std::vector<int32_t>().swap(myPointFrame);
				std::vector<uint32_t>().swap(myGroupFrames);
				std::vector<int32_t>().swap(myPointGroup);
				if (byControlPoint)
					std::vector<int32_t>().swap(myCornerFrame);
				for (LayerElement* e : { &aTangents, &aBinormals })
				{
					e->mapping = byControlPoint ? MappingMode::ByControlPoint : MappingMode::ByPolygonVertex;
					e->reference = byControlPoint ? ReferenceMode::Direct : ReferenceMode::IndexToDirect;
					e->components = 3;
					e->direct.resize((byControlPoint ? myMesh.controlPoints.size() : myFrames.size()) * 3);
				}
				if (!byControlPoint)
				{
					aTangents.index = myCornerFrame;
					aBinormals.index = std::move(myCornerFrame);
				}
				for (size_t f = 0; f < myFrames.size(); ++f)
				{
					const Frame& frame = myFrames[f];
					Vec3 t, b;
					Orthonormalise(frame, t, b);
					const size_t at = byControlPoint ? static_cast<size_t>(myMesh.PolygonVertex(frame.polygon, frame.corner)) : f;
					double* tOut = &aTangents.direct[at * 3];
					double* bOut = &aBinormals.direct[at * 3];
					tOut[0] = t.x, tOut[1] = t.y, tOut[2] = t.z;
					bOut[0] = b.x, bOut[1] = b.y, bOut[2] = b.z;
				}
			}

		private:
			uint32_t FindOrAddFrame(int32_t aP, int32_t aK, int32_t aPoint, bool aMirrored)
			{
				const int64_t normalEntry = myMesh.ElementEntry(myNormal, aP, aK);
				const int64_t uvEntry = myMesh.ElementEntry(myUV, aP, aK);
				uint32_t& head = myGroupFrames[static_cast<size_t>(myPointGroup[static_cast<size_t>(aPoint)])];
				for (uint32_t frame = head; frame != UINT32_MAX; frame = myFrames[frame].next)
				{
					const Frame& f = myFrames[frame];
					if (f.mirrored == aMirrored && SameEntry(myNormal, normalEntry, f.normalEntry, 3) && SameEntry(myUV, uvEntry, f.uvEntry, 2))
						return frame;
				}
				const uint32_t frame = static_cast<uint32_t>(myFrames.size());
				// Seams add a few frames: grow by a quarter, not double.
				if (myFrames.size() == myFrames.capacity())
					myFrames.reserve(myFrames.capacity() + myFrames.capacity() / 4 + 16);
				myFrames.push_back({ aP, aK, static_cast<int32_t>(normalEntry), static_cast<int32_t>(uvEntry), head, aMirrored, {}, {} });
				head = frame;
				return frame;
			}

			// Gram-Schmidt against the frame's normal; without a usable UV
			// gradient any direction perpendicular to the normal serves. The
			// binormal keeps the side of the summed bitangent.
			void Orthonormalise(const Frame& aFrame, Vec3& aTangent, Vec3& aBinormal) const
			{
				const auto nv = myNormal.DirectAt(myMesh.ElementEntry(myNormal, aFrame.polygon, aFrame.corner));
				Vec3 n{ nv[0], nv[1], nv[2] };
				const double nl = Length(n);
				n = nl > 0 ? n * (1.0 / nl) : Vec3{ 0, 1, 0 };
				Vec3 t = aFrame.tangent - n * Dot(n, aFrame.tangent);
				if (!(Length(t) > 1e-12))
					t = Cross(std::abs(n.x) < 0.9 ? Vec3{ 1, 0, 0 } : Vec3{ 0, 1, 0 }, n);
				t = t * (1.0 / Length(t));
				Vec3 b = Cross(n, t);
				if (Dot(b, aFrame.bitangent) < 0)
					b = b * -1.0;
				aTangent = t;
				aBinormal = b;
			}

			// A control point's frame while it has one; a second frame at one
			// control point makes the output per corner.
			static constexpr int32_t theNoFrame = -1, theSeveralFrames = -2;

			const Mesh& myMesh;
			const LayerElement& myNormal;
			const LayerElement& myUV;
			std::vector<int32_t> myPointGroup;
			std::vector<uint32_t> myGroupFrames; // position group -> its newest frame
			std::vector<Frame> myFrames;
			std::vector<int32_t> myCornerFrame;
			std::vector<int32_t> myPointFrame;
		};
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
		FrameTable frames(*this, normals.front(), uv);
		PolygonGradients gradients;
		for (int32_t p = 0; p < PolygonCount(); ++p)
		{
			gradients.Measure(*this, uv, p);
			for (int32_t k = 0; k < PolygonSize(p); ++k)
				frames.AddCorner(p, k, gradients);
		}
		LayerElement tangentOut, binormalOut;
		frames.Write(tangentOut, binormalOut);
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
