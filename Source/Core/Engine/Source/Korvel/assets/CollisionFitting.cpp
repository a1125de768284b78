/*
 * Fits collision shapes to one sub-mesh's vertices. Boxes and capsules come back as a 4x4 frame
 * whose first three rows are axes scaled to the shape's extents and whose last row is the centre.
 * Spheres come back as a centre and a radius. Every fit works on the vertex range Range picks and
 * on that range's centroid.
 */
#include <Korvel/assets/CollisionFitting.h>

#include <span>

namespace Korvel
{
	namespace
	{
		using Vec3 = CommonUtilities::Vector3<float>;
		// Squared lengths at or below this count as zero, so a degenerate axis gets no unit
		// direction.
		constexpr float theFloatEpsilon = 1.1920929e-7f;

		// The sub-mesh's vertex range; empty for an index past the sub-meshes
		// or a range past the vertex array, so a bad call fits nothing.
		std::span<const MeshVertex> Range(const Mesh& aMesh, size_t aSubMesh)
		{
			const auto& subMeshes = aMesh.GetSubMeshes();
			const auto& vertices = aMesh.GetVertices();
			if (aSubMesh >= subMeshes.size())
				return {};
			const SubMesh& s = subMeshes[aSubMesh];
			if (static_cast<size_t>(s.vertexOffset) + s.vertexCount > vertices.size())
				return {};
			return std::span<const MeshVertex>(vertices.data() + s.vertexOffset, s.vertexCount);
		}

		Vec3 Position(const MeshVertex& v) { return { v.position.x, v.position.y, v.position.z }; }

		Vec3 Centroid(std::span<const MeshVertex> aVertices)
		{
			Vec3 sum;
			for (const MeshVertex& v : aVertices)
				sum = sum + Position(v);
			// An empty range returns the zero sum instead of dividing by zero.
			return aVertices.empty() ? sum : sum * (1.0f / static_cast<float>(aVertices.size()));
		}

		CommonUtilities::Matrix4x4<float> Frame(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& centre)
		{
			return { a.x, a.y, a.z, 0, b.x, b.y, b.z, 0, c.x, c.y, c.z, 0, centre.x, centre.y, centre.z, 1 };
		}
	}

	CommonUtilities::Matrix4x4<float> FitBoxToSubMesh(const Mesh& aMesh, size_t aSubMesh)
	{
		const std::span<const MeshVertex> vertices = Range(aMesh, aSubMesh);
		if (vertices.empty())
			return Frame({}, {}, {}, {});
		const Vec3 c = Centroid(vertices);
		const MeshVertex& first = vertices.front();
		const Vec3 n = first.normal, t = first.tangent;
		const Vec3 d = c - Position(first);
		// The seed axes are the first vertex's normal, its tangent and their cross product, each
		// flipped to point from that vertex towards the centroid.
		Vec3 axes[3] = { n.Dot(d) < 0 ? n * -1.0f : n, t.Dot(d) < 0 ? t * -1.0f : t, n.Cross(t) };
		if (axes[2].Dot(d) < 0)
			axes[2] = axes[2] * -1.0f;
		Vec3 units[3];
		for (int i = 0; i < 3; ++i)
			units[i] = axes[i].LengthSqr() > theFloatEpsilon ? axes[i] * (1.0f / axes[i].Length()) : Vec3{};
		for (const MeshVertex& v : vertices)
		{
			const Vec3 q = Position(v) - c;
			for (int i = 0; i < 3; ++i)
			{
				// r is how far the vertex's projection passes the axis tip, so only the positive
				// side grows. For example, axis (1,0,0) and q (3,0,0) give r 2, and the axis
				// becomes (3,0,0).
				const float r = (q - axes[i]).Dot(units[i]);
				if (r > 0)
					axes[i] = axes[i] + units[i] * r;
			}
		}
		// A negative triple product marks a left-handed frame; swapping two axes flips its sign.
		if (axes[0].Cross(axes[1]).Dot(axes[2]) < 0)
			std::swap(axes[0], axes[2]);
		return Frame(axes[0], axes[1], axes[2], c);
	}

	CommonUtilities::Matrix4x4<float> FitCapsuleToSubMesh(const Mesh& aMesh, size_t aSubMesh)
	{
		const std::span<const MeshVertex> vertices = Range(aMesh, aSubMesh);
		const Vec3 c = Centroid(vertices);
		Vec3 longest;
		for (const MeshVertex& v : vertices)
		{
			const Vec3 q = Position(v) - c;
			if (q.LengthSqr() > longest.LengthSqr())
				longest = q;
		}
		// Every vertex at the centroid leaves no long axis to divide by: the
		// capsule collapses to a point at the centre instead of NaN rows.
		if (longest.LengthSqr() <= 0.0f)
			return Frame({}, {}, {}, c);
		const Vec3 u = longest * (1.0f / longest.Length());
		Vec3 radius;
		for (const MeshVertex& v : vertices)
		{
			const Vec3 q = Position(v) - c;
			const Vec3 p = q - u * q.Dot(u);
			if (p.LengthSqr() > radius.LengthSqr())
				radius = p;
		}
		// radius is perpendicular to the unit vector u, so radius × u is perpendicular to both and
		// as long as the radius.
		return Frame(radius, longest, radius.Cross(u), c);
	}

	FittedSphere FitSphereToSubMesh(const Mesh& aMesh, size_t aSubMesh)
	{
		const std::span<const MeshVertex> vertices = Range(aMesh, aSubMesh);
		FittedSphere sphere;
		sphere.centre = Centroid(vertices);
		float best = 0.0f;
		for (const MeshVertex& v : vertices)
		{
			const float lengthSqr = (Position(v) - sphere.centre).LengthSqr();
			if (lengthSqr > best)
				best = lengthSqr;
		}
		sphere.radius = std::sqrt(best);
		return sphere;
	}
}
