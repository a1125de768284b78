/*
 * Builds in-memory FBX test scenes and serializes them to the binary or ASCII FBX form.
 * SceneWriter adds objects and their connections and tracks ids, and Build turns that state into a
 * Record tree that WriteBinary or WriteAscii then walks. BinaryOut writes each record in place and
 * back-patches its size fields once the bytes behind them exist. When a BinaryLayout is passed, it
 * records where each record and array header starts. AddStack must run before AddCurve, because
 * curve nodes attach to the layer that the most recent AddStack created.
 */
#include "FbxWriter.h"

#include <Platform/Fbx/Math.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fmt/format.h>

namespace Korvel::FbxTest
{
	namespace
	{
		// Appends to a growing byte string. myOut is public because WriteBinary writes the file
		// header and footer into it directly.
		class BinaryOut
		{
		public:
			BinaryOut(const BinaryOptions& aOptions, BinaryLayout* aLayout) : myOptions(aOptions), myLayout(aLayout) {}

			// Copies the raw bytes of v in host byte order, with no conversion.
			template <typename T>
			void Put(T v)
			{
				char bytes[sizeof(T)];
				std::memcpy(bytes, &v, sizeof(T));
				myOut.append(bytes, sizeof(T));
			}

			// Offset fields are 8 bytes from version 7500 up and 4 bytes below it; for example,
			// version 7400 writes 32-bit fields.
			void PutOffset(uint64_t v)
			{
				if (Wide())
					Put<uint64_t>(v);
				else
					Put<uint32_t>(static_cast<uint32_t>(v));
			}

			// Overwrites a field that PutOffset wrote at byte position at, using the same width,
			// so the two must agree on Wide().
			void PatchOffset(size_t at, uint64_t v)
			{
				if (Wide())
					std::memcpy(&myOut[at], &v, 8);
				else
				{
					const uint32_t n = static_cast<uint32_t>(v);
					std::memcpy(&myOut[at], &n, 4);
				}
			}

			bool Wide() const { return myOptions.version >= 7500; }

			// Emits the type byte, then an element count, an encoding flag (1 for zlib, 0 for
			// raw), a byte length and the payload. Each element is first cast to T, so a 'b' array
			// keeps only one byte per integer.
			template <typename T, typename Src>
			void PutArray(char aType, const std::vector<Src>& aValues)
			{
				Put<char>(aType);
				std::string raw;
				for (const Src& s : aValues)
				{
					const T v = static_cast<T>(s);
					raw.append(reinterpret_cast<const char*>(&v), sizeof(T));
				}
				// The recorded position is that of the count field, just after the type byte.
				if (myLayout)
					myLayout->arrayHeaders.push_back(myOut.size());
				Put<uint32_t>(static_cast<uint32_t>(aValues.size()));
				if (myOptions.compress)
				{
					// The buffer is sized to compressBound and then shrunk to the length that
					// compress reports.
					uLongf size = compressBound(static_cast<uLong>(raw.size()));
					std::string packed(size, '\0');
					compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
					packed.resize(size);
					Put<uint32_t>(1);
					Put<uint32_t>(static_cast<uint32_t>(packed.size()));
					myOut += packed;
				}
				else
				{
					Put<uint32_t>(0);
					Put<uint32_t>(static_cast<uint32_t>(raw.size()));
					myOut += raw;
				}
			}

			void PutValue(const Value& v)
			{
				switch (v.type)
				{
				// A 'C' value is written as 1 for any nonzero integer and 0 otherwise.
				case 'C': Put<char>('C'); Put<uint8_t>(v.integer != 0); break;
				case 'Y': Put<char>('Y'); Put<int16_t>(static_cast<int16_t>(v.integer)); break;
				case 'I': Put<char>('I'); Put<int32_t>(static_cast<int32_t>(v.integer)); break;
				case 'L': Put<char>('L'); Put<int64_t>(v.integer); break;
				case 'F': Put<char>('F'); Put<float>(static_cast<float>(v.real)); break;
				case 'D': Put<char>('D'); Put<double>(v.real); break;
				// 'S' and 'N' are both emitted as 'S'. For 'N', the payload is the name, the two
				// bytes zero and one, then the class name. Any type not listed here writes nothing
				// at all, not even a type byte.
				case 'S':
				case 'R':
				case 'N':
				{
					const std::string text = v.type == 'N' ? v.text + std::string("\0\1", 2) + v.objectClass : v.text;
					Put<char>(v.type == 'R' ? 'R' : 'S');
					Put<uint32_t>(static_cast<uint32_t>(text.size()));
					myOut += text;
					break;
				}
				case 'f': PutArray<float>('f', v.reals); break;
				case 'd': PutArray<double>('d', v.reals); break;
				case 'i': PutArray<int32_t>('i', v.integers); break;
				case 'l': PutArray<int64_t>('l', v.integers); break;
				case 'b': PutArray<uint8_t>('b', v.integers); break;
				default: break;
				}
			}

			// A record header with every offset zero and an empty name. It ends a child list: 13
			// bytes below version 7500 and 25 bytes from 7500 up.
			void PutNull()
			{
				for (int i = 0; i < 3; ++i)
					PutOffset(0);
				Put<uint8_t>(0);
			}

			// Writes placeholder end-offset and property-length fields and fills them in
			// afterwards. The end offset is absolute from the start of myOut, which already holds
			// the file header. The name length is stored in a single byte.
			void PutRecord(const Record& r)
			{
				const size_t start = myOut.size();
				if (myLayout)
					myLayout->recordStarts.push_back(start);
				PutOffset(0);
				PutOffset(r.values.size());
				const size_t propLengthAt = myOut.size();
				PutOffset(0);
				Put<uint8_t>(static_cast<uint8_t>(r.name.size()));
				myOut += r.name;
				const size_t propStart = myOut.size();
				for (const Value& v : r.values)
					PutValue(v);
				PatchOffset(propLengthAt, myOut.size() - propStart);
				// A record gets a child list and its null terminator when it has children or when
				// it has no values. A record that has values but no children gets neither.
				if (!r.children.empty() || r.values.empty())
				{
					for (const Record& c : r.children)
						PutRecord(c);
					PutNull();
				}
				PatchOffset(start, myOut.size());
			}

			std::string myOut;

		private:
			BinaryOptions myOptions;
			BinaryLayout* myLayout;
		};

		// fmt's default formatting gives the shortest text that reads back to the same double.
		std::string Number(double v)
		{
			std::string s = fmt::format("{}", v);
			return s;
		}

		void AsciiValue(std::string& out, const Value& v, int depth)
		{
			// Writes an array as "*count {", a new line indented one level deeper holding "a: "
			// and the comma-joined elements, then a closing brace at the record's own depth.
			auto list = [&](const auto& values, auto format) {
				out += fmt::format("*{} {{\n{}a: ", values.size(), std::string(depth + 1, '\t'));
				for (size_t i = 0; i < values.size(); ++i)
				{
					if (i)
						out += ',';
					out += format(values[i]);
				}
				out += fmt::format("\n{}}}", std::string(depth, '\t'));
			};
			switch (v.type)
			{
			case 'C': case 'Y': case 'I': case 'L': out += std::to_string(v.integer); break;
			case 'F': case 'D': out += Number(v.real); break;
			case 'S': case 'R': out += "\"" + v.text + "\""; break;
			// The ASCII form of a name is class::name inside quotes, whereas the binary form joins
			// them with separator bytes.
			case 'N': out += "\"" + v.objectClass + "::" + v.text + "\""; break;
			case 'f': case 'd': list(v.reals, [](double d) { return Number(d); }); break;
			// Every type not listed, including 'i', 'l' and 'b', is printed as an integer list.
			default: list(v.integers, [](int64_t i) { return std::to_string(i); }); break;
			}
		}

		void AsciiRecord(std::string& out, const Record& r, int depth)
		{
			out += std::string(depth, '\t') + r.name + ": ";
			for (size_t i = 0; i < r.values.size(); ++i)
			{
				if (i)
					out += ", ";
				AsciiValue(out, r.values[i], depth);
			}
			// Uses the same rule as the binary writer for when braces are opened, so both outputs
			// describe the same tree shape.
			if (!r.children.empty() || r.values.empty())
			{
				out += " {\n";
				for (const Record& c : r.children)
					AsciiRecord(out, c, depth + 1);
				out += std::string(depth, '\t') + "}";
			}
			out += "\n";
		}

		// Converts seconds to integer ticks by multiplying by the constant and rounding; for
		// example, 0.5 seconds gives 23093079000.
		Value KTime(double seconds) { return Value::Long(static_cast<int64_t>(std::llround(seconds * 46186158000.0))); }

		// Each P record carries the name, the type, an empty string and "A", followed by the given
		// values.
		void AddP(Record& props, const std::string& name, const std::string& type, std::vector<Value> values)
		{
			std::vector<Value> all{ Value::String(name), Value::String(type), Value::String(""), Value::String("A") };
			for (Value& v : values)
				all.push_back(std::move(v));
			props.Add("P", std::move(all));
		}

		void AddVector(Record& props, const std::string& name, const std::array<double, 3>& v)
		{
			AddP(props, name, name, { Value::Double(v[0]), Value::Double(v[1]), Value::Double(v[2]) });
		}
	}

	// The header is the 20-character text, the bytes 0, 0x1a and 0, then the version as a uint32,
	// which comes to 27 bytes. The root record itself is not written, only its children.
	std::string WriteBinary(const Record& aRoot, const BinaryOptions& aOptions, BinaryLayout* aLayout)
	{
		BinaryOut out(aOptions, aLayout);
		out.myOut.assign("Kaydara FBX Binary  ", 20);
		out.myOut.push_back('\0');
		out.myOut.push_back('\x1a');
		out.myOut.push_back('\0');
		out.Put<uint32_t>(aOptions.version);
		for (const Record& r : aRoot.children)
			out.PutRecord(r);
		out.PutNull();
		out.myOut.append(16, '\0'); // footer
		return out.myOut;
	}

	std::string WriteAscii(const Record& aRoot, uint32_t aVersion)
	{
		// The major and minor parts come from the version number; for example, 7400 gives "FBX
		// 7.4.0".
		std::string out = fmt::format("; FBX {}.{}.0 project file\n", aVersion / 1000, aVersion % 1000 / 100);
		for (const Record& r : aRoot.children)
			AsciiRecord(out, r, 0);
		return out;
	}

	SceneWriter::SceneWriter()
	{
		myObjects.name = "Objects";
		myConnections.name = "Connections";
	}

	// myModelIndex stores the new id with the Model's position in myObjects.children, so later
	// calls can find it without a search by name.
	int64_t SceneWriter::AddNode(const std::string& aName, const std::string& aSubclass, int64_t aParent, const Transform& aTransform)
	{
		const int64_t id = NextId();
		Record& model = myObjects.Add("Model", { Value::Long(id), Value::Name(aName, "Model"), Value::String(aSubclass) });
		model.Add("Version", { Value::Int(232) });
		Record& props = model.Add("Properties70");
		AddVector(props, "Lcl Translation", aTransform.t);
		AddVector(props, "Lcl Rotation", aTransform.r);
		AddVector(props, "Lcl Scaling", aTransform.s);
		AddP(props, "InheritType", "enum", { Value::Int(1) });
		myModelIndex.push_back({ id, myObjects.children.size() - 1 });
		Connect(id, aParent);
		return id;
	}

	// Relies on AddNode having written Version as child 0 and Properties70 as child 1. It also
	// relies on the first value of each P record being its name.
	void SceneWriter::SetNodeProperty(int64_t aNode, const std::string& aName, const std::string& aType, std::vector<Value> aValues)
	{
		for (const auto& [id, at] : myModelIndex)
			if (id == aNode)
			{
				// A property set again replaces the one AddNode wrote.
				Record& props = myObjects.children[at].children[1];
				std::erase_if(props.children, [&](const Record& p) { return p.values[0].text == aName; });
				AddP(props, aName, aType, std::move(aValues));
			}
	}

	// Point coordinates are flattened in order, three doubles per point.
	int64_t SceneWriter::AddMesh(int64_t aNode, const MeshSpec& aMesh)
	{
		const int64_t id = NextId();
		Record& g = myObjects.Add("Geometry", { Value::Long(id), Value::Name("", "Geometry"), Value::String("Mesh") });
		std::vector<double> points;
		for (const auto& p : aMesh.points)
			points.insert(points.end(), p.begin(), p.end());
		g.Add("Vertices", { Value::Doubles(points) });
		std::vector<int64_t> corners;
		// The last index of each polygon is bit-complemented to mark where it ends; for example,
		// {0,1,2} becomes 0, 1, -3.
		for (const auto& polygon : aMesh.polygons)
			for (size_t k = 0; k < polygon.size(); ++k)
				corners.push_back(k + 1 == polygon.size() ? ~int64_t(polygon[k]) : polygon[k]);
		g.Add("PolygonVertexIndex", { Value::Ints(corners) });
		// Each layer in a list gets an element numbered by its position and named set0, set1 and
		// so on. Its index array is written only when it is non-empty.
		auto layers = [&](const std::vector<Layer>& list, const char* element, const char* direct, const char* index) {
			for (size_t i = 0; i < list.size(); ++i)
			{
				Record& e = g.Add(element, { Value::Int(static_cast<int64_t>(i)) });
				e.Add("Version", { Value::Int(101) });
				e.Add("Name", { Value::String(fmt::format("set{}", i)) });
				e.Add("MappingInformationType", { Value::String(list[i].mapping) });
				e.Add("ReferenceInformationType", { Value::String(list[i].reference) });
				e.Add(direct, { Value::Doubles(list[i].direct) });
				if (!list[i].index.empty())
					e.Add(index, { Value::Ints(list[i].index) });
			}
		};
		layers(aMesh.normals, "LayerElementNormal", "Normals", "NormalsIndex");
		layers(aMesh.tangents, "LayerElementTangent", "Tangents", "TangentsIndex");
		layers(aMesh.binormals, "LayerElementBinormal", "Binormals", "BinormalsIndex");
		layers(aMesh.uvs, "LayerElementUV", "UV", "UVIndex");
		layers(aMesh.colors, "LayerElementColor", "Colors", "ColorIndex");
		// The material layer always uses IndexToDirect with the given per-polygon or per-mesh
		// indices.
		if (aMesh.hasMaterialLayer)
		{
			Record& e = g.Add("LayerElementMaterial", { Value::Int(0) });
			e.Add("MappingInformationType", { Value::String(aMesh.materialMapping) });
			e.Add("ReferenceInformationType", { Value::String("IndexToDirect") });
			e.Add("Materials", { Value::Ints(aMesh.materialIndices) });
		}
		Connect(id, aNode);
		return id;
	}

	// The material is not connected to anything here; the caller must call Connect.
	int64_t SceneWriter::AddMaterial(const std::string& aName)
	{
		const int64_t id = NextId();
		myObjects.Add("Material", { Value::Long(id), Value::Name(aName, "Material"), Value::String("") }).Add("Version", { Value::Int(102) });
		return id;
	}

	void SceneWriter::Connect(int64_t aChild, int64_t aParent)
	{
		myConnections.Add("C", { Value::String("OO"), Value::Long(aChild), Value::Long(aParent) });
	}

	// The skin deformer is connected to the geometry. Each cluster is connected to the skin, and
	// the cluster's bone is connected to the cluster.
	void SceneWriter::AddSkin(int64_t aGeometry, const std::vector<ClusterSpec>& aClusters)
	{
		const int64_t skin = NextId();
		myObjects.Add("Deformer", { Value::Long(skin), Value::Name("Skin", "Deformer"), Value::String("Skin") }).Add("Version", { Value::Int(101) });
		Connect(skin, aGeometry);
		for (const ClusterSpec& c : aClusters)
		{
			const int64_t id = NextId();
			Record& r = myObjects.Add("Deformer", { Value::Long(id), Value::Name("Cluster", "SubDeformer"), Value::String("Cluster") });
			r.Add("Version", { Value::Int(100) });
			r.Add("Indexes", { Value::Ints(c.indices) });
			r.Add("Weights", { Value::Doubles(c.weights) });
			// Stored relative to the bone as FBX files keep it.
			const Fbx::Matrix stored = Fbx::Matrix::FromArray(c.transform.data()) * Fbx::Matrix::FromArray(c.transformLink.data()).Inverse();
			std::vector<double> storedArray;
			// The matrix is flattened row by row into 16 doubles.
			for (const auto& row : stored.m)
				storedArray.insert(storedArray.end(), row.begin(), row.end());
			r.Add("Transform", { Value::Doubles(storedArray) });
			r.Add("TransformLink", { Value::Doubles(std::vector<double>(c.transformLink.begin(), c.transformLink.end())) });
			Connect(id, skin);
			Connect(c.bone, id);
		}
	}

	// NbPoseNodes always equals the number of PoseNode children that follow.
	void SceneWriter::AddBindPose(const std::string& aName, const std::vector<std::pair<int64_t, std::array<double, 16>>>& aNodes)
	{
		Record& pose = myObjects.Add("Pose", { Value::Long(NextId()), Value::Name(aName, "Pose"), Value::String("BindPose") });
		pose.Add("Type", { Value::String("BindPose") });
		pose.Add("Version", { Value::Int(100) });
		pose.Add("NbPoseNodes", { Value::Int(static_cast<int64_t>(aNodes.size())) });
		for (const auto& [node, matrix] : aNodes)
		{
			Record& entry = pose.Add("PoseNode");
			entry.Add("Node", { Value::Long(node) });
			entry.Add("Matrix", { Value::Doubles(std::vector<double>(matrix.begin(), matrix.end())) });
		}
	}

	// Replaces myLayer with a new layer under this stack, so later AddCurve calls attach to it.
	// The take is kept only for Build to write out.
	void SceneWriter::AddStack(const std::string& aName, double aStart, double aStop, bool aWriteTake)
	{
		const int64_t stack = NextId();
		Record& s = myObjects.Add("AnimationStack", { Value::Long(stack), Value::Name(aName, "AnimStack"), Value::String("") });
		Record& props = s.Add("Properties70");
		AddP(props, "LocalStart", "KTime", { KTime(aStart) });
		AddP(props, "LocalStop", "KTime", { KTime(aStop) });
		myLayer = NextId();
		myObjects.Add("AnimationLayer", { Value::Long(myLayer), Value::Name("BaseLayer", "AnimLayer"), Value::String("") });
		Connect(myLayer, stack);
		if (aWriteTake)
			myTakes.push_back({ aName, { aStart, aStop } });
	}

	void SceneWriter::AddCurve(int64_t aNode, const std::string& aProperty, int aAxis, const std::vector<Key>& aKeys)
	{
		// Reuses one curve node for each node and property pair, so the three axes of a property
		// share it.
		int64_t curveNode = 0;
		for (const auto& [key, id] : myCurveNodes)
			if (key.first == aNode && key.second == aProperty)
				curveNode = id;
		if (!curveNode)
		{
			curveNode = NextId();
			Record& cn = myObjects.Add("AnimationCurveNode", { Value::Long(curveNode), Value::Name("T", "AnimCurveNode"), Value::String("") });
			Record& props = cn.Add("Properties70");
			// The channel defaults are 1 for scaling and 0 otherwise, so axes without a curve keep
			// a neutral value.
			const double d = aProperty == "Lcl Scaling" ? 1.0 : 0.0;
			for (const char* axis : { "d|X", "d|Y", "d|Z" })
				AddP(props, axis, "Number", { Value::Double(d) });
			Connect(curveNode, myLayer);
			// The OP connection carries the property name that the curve node drives.
			myConnections.Add("C", { Value::String("OP"), Value::Long(curveNode), Value::Long(aNode), Value::String(aProperty) });
			myCurveNodes.push_back({ { aNode, aProperty }, curveNode });
		}
		const int64_t curve = NextId();
		Record& c = myObjects.Add("AnimationCurve", { Value::Long(curve), Value::Name("", "AnimCurve"), Value::String("") });
		std::vector<int64_t> times, flags, refs;
		std::vector<double> values, data;
		// Each key adds four floats of attribute data, namely its right slope, the next key's left
		// slope and two zeros, plus a reference count of 1.
		for (const Key& k : aKeys)
		{
			times.push_back(std::llround(k.seconds * 46186158000.0));
			values.push_back(k.value);
			flags.push_back(k.flags);
			data.insert(data.end(), { k.rightSlope, k.nextLeftSlope, 0.0, 0.0 });
			refs.push_back(1);
		}
		c.Add("Default", { Value::Double(0) });
		c.Add("KeyVer", { Value::Int(4009) });
		c.Add("KeyTime", { Value::Longs(times) });
		c.Add("KeyValueFloat", { Value::Floats(values) });
		c.Add("KeyAttrFlags", { Value::Ints(flags) });
		c.Add("KeyAttrDataFloat", { Value::Floats(data) });
		c.Add("KeyAttrRefCount", { Value::Ints(refs) });
		// aAxis must be 0, 1 or 2, because it indexes this three-element array to pick the channel
		// the curve connects to.
		const char* axes[] = { "d|X", "d|Y", "d|Z" };
		myConnections.Add("C", { Value::String("OP"), Value::Long(curve), Value::Long(curveNode), Value::String(axes[aAxis]) });
	}

	// Copies the objects and connections into a fresh root, so Build can be called repeatedly.
	// FBXVersion is fixed at 7400, whatever version the binary writer is later given.
	Record SceneWriter::Build() const
	{
		Record root;
		Record& header = root.Add("FBXHeaderExtension");
		header.Add("FBXHeaderVersion", { Value::Int(1003) });
		header.Add("FBXVersion", { Value::Int(7400) });
		Record& settings = root.Add("GlobalSettings");
		settings.Add("Version", { Value::Int(1000) });
		Record& props = settings.Add("Properties70");
		AddP(props, "UpAxis", "int", { Value::Int(upAxis) });
		AddP(props, "UpAxisSign", "int", { Value::Int(upAxisSign) });
		AddP(props, "FrontAxis", "int", { Value::Int(frontAxis) });
		AddP(props, "FrontAxisSign", "int", { Value::Int(frontAxisSign) });
		AddP(props, "CoordAxis", "int", { Value::Int(coordAxis) });
		AddP(props, "CoordAxisSign", "int", { Value::Int(coordAxisSign) });
		AddP(props, "UnitScaleFactor", "double", { Value::Double(unitScale) });
		AddP(props, "TimeMode", "enum", { Value::Int(timeMode) });
		AddP(props, "CustomFrameRate", "double", { Value::Double(customFrameRate) });
		root.children.push_back(myObjects);
		root.children.push_back(myConnections);
		// The Takes section is written only when some AddStack call asked for a take, and each
		// take uses the same span for local and reference time.
		if (!myTakes.empty())
		{
			Record& takes = root.Add("Takes");
			takes.Add("Current", { Value::String("") });
			for (const auto& [name, span] : myTakes)
			{
				Record& take = takes.Add("Take", { Value::String(name) });
				take.Add("LocalTime", { KTime(span.first), KTime(span.second) });
				take.Add("ReferenceTime", { KTime(span.first), KTime(span.second) });
			}
		}
		return root;
	}

	// Serializes a SceneWriter with default settings and no objects, through its Binary member.
	std::string EmptySceneBinary()
	{
		return SceneWriter().Binary();
	}

	// Even-numbered corners have radius 2 and odd ones radius 1, spaced evenly around the Z axis.
	// For example, 4 corners give roughly (2,0,0), (0,1,0), (-2,0,0) and (0,-1,0).
	std::vector<std::array<double, 3>> StarCorners(int aCorners)
	{
		std::vector<std::array<double, 3>> corners;
		for (int k = 0; k < aCorners; ++k)
		{
			const double angle = k * 2 * 3.14159265358979 / aCorners, radius = k % 2 ? 1 : 2;
			corners.push_back({ radius * std::cos(angle), radius * std::sin(angle), 0 });
		}
		return corners;
	}
}
