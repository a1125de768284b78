// Turns the record tree into the scene: objects by id, then the connections
// between them. Anything inconsistent enough to mislead the importer (points
// that do not form triples, corners naming missing control points, node
// trees too deep) fails the load; smaller gaps keep their defaults.
#include <Platform/Fbx/Scene.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace Korvel::Fbx
{
	namespace
	{
		// The object's name: binary files write "Name\0\1Class", ASCII files "Class::Name".
		std::string ObjectName(const Property* aProp)
		{
			// Examples: "Cube\0\1Model" gives "Cube", "Model::Cube" gives "Cube", and a string
			// with neither separator is returned whole.
			if (!aProp)
				return {};
			std::string_view s = aProp->AsString();
			// The explicit length of 2 is needed: as a plain literal the text stops at its \0, and
			// finding an empty string would match at 0 and empty every name.
			const size_t binarySep = s.find(std::string_view("\0\1", 2));
			if (binarySep != std::string_view::npos)
				return std::string(s.substr(0, binarySep));
			// Only the first "::" splits the string, so "Model::a::b" gives "a::b".
			const size_t asciiSep = s.find("::");
			if (asciiSep != std::string_view::npos)
				return std::string(s.substr(asciiSep + 2));
			return std::string(s);
		}

		// A Properties70 block with the type's template behind it.
		struct PropertyTable
		{
			const Element* own = nullptr;
			const Element* fallback = nullptr;

			// The object's own block is searched before its template, so a value the object sets
			// overrides the type's default; within one block the first matching P record wins.
			const Element* Find(std::string_view aName) const
			{
				for (const Element* block : { own, fallback })
				{
					if (!block)
						continue;
					for (const Element& p : block->children)
						if (p.name == "P" && p.Prop(0) && p.Prop(0)->AsString() == aName)
							return &p;
				}
				return nullptr;
			}

			double Real(std::string_view aName, double aDefault) const
			{
				const Element* p = Find(aName);
				// The value sits in the record's fifth property; a missing or non-numeric value
				// gives aDefault.
				return p && p->Prop(4) && p->Prop(4)->IsNumber() ? p->Prop(4)->AsReal() : aDefault;
			}

			int64_t Integer(std::string_view aName, int64_t aDefault) const
			{
				const Element* p = Find(aName);
				return p && p->Prop(4) && p->Prop(4)->IsNumber() ? p->Prop(4)->AsInteger() : aDefault;
			}

			Vec3 Vector(std::string_view aName, Vec3 aDefault) const
			{
				const Element* p = Find(aName);
				// All three components must be numbers or the whole default is returned, never a
				// mix of file and default values.
				if (!p || p->properties.size() < 7)
					return aDefault;
				for (size_t i = 4; i < 7; ++i)
					if (!p->properties[i].IsNumber())
						return aDefault;
				return { p->properties[4].AsReal(), p->properties[5].AsReal(), p->properties[6].AsReal() };
			}
		};

		MappingMode ParseMapping(std::string_view s)
		{
			if (s == "ByVertice" || s == "ByVertex" || s == "ByControlPoint")
				return MappingMode::ByControlPoint;
			if (s == "ByPolygonVertex")
				return MappingMode::ByPolygonVertex;
			if (s == "ByPolygon")
				return MappingMode::ByPolygon;
			if (s == "ByEdge")
				return MappingMode::ByEdge;
			if (s == "AllSame")
				return MappingMode::AllSame;
			// An unknown or empty mapping becomes None, for which Mesh::ElementEntry finds no
			// entry for any corner.
			return MappingMode::None;
		}

		ReferenceMode ParseReference(std::string_view s)
		{
			if (s == "Direct")
				return ReferenceMode::Direct;
			if (s == "IndexToDirect" || s == "Index_to_direct")
				return ReferenceMode::IndexToDirect;
			// Anything else, including an empty string when the child is missing, becomes Index,
			// which ElementEntry reads through the index array just like IndexToDirect.
			return ReferenceMode::Index;
		}

		std::string_view ChildString(const Element& e, std::string_view aName)
		{
			const Element* c = e.Find(aName);
			return c && c->Prop(0) ? c->Prop(0)->AsString() : std::string_view{};
		}

		const Property* ChildValue(const Element& e, std::string_view aName)
		{
			const Element* c = e.Find(aName);
			return c ? c->Prop(0) : nullptr;
		}

		// The builder reads a document of its own, each array once: big arrays
		// move into the scene or are read in place and then released, so the
		// document and the scene never both hold them.
		void Release(const Property* aProperty)
		{
			// Swapping with empty vectors frees their storage, which clear() would keep.
			if (!aProperty)
				return;
			Property& p = const_cast<Property&>(*aProperty);
			std::vector<double>().swap(p.reals);
			std::vector<int64_t>().swap(p.integers);
		}

		std::vector<double> TakeReals(const Property* aProperty)
		{
			if (!aProperty)
				return {};
			Property& p = const_cast<Property&>(*aProperty);
			// Only a real array is moved out; other kinds are converted and the property is left
			// as it was.
			if (p.kind == Property::Kind::RealArray)
				return std::move(p.reals);
			return p.ToReals();
		}

		std::vector<int32_t> ToInt32(const Property* p)
		{
			std::vector<int32_t> out;
			if (!p)
				return out;
			std::vector<int64_t> converted;
			// An integer array is read in place; other kinds are converted into a local copy
			// first.
			const std::vector<int64_t>& wide = p->kind == Property::Kind::IntegerArray ? p->integers : (converted = p->ToIntegers());
			out.reserve(wide.size());
			for (int64_t v : wide)
				out.push_back(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
			Release(p);
			return out;
		}

		Matrix ReadMatrix(const Element& e, std::string_view aName)
		{
			const Property* p = ChildValue(e, aName);
			if (!p)
				return Matrix::Identity();
			const std::vector<double> v = p->ToReals();
			// Anything but exactly 16 values, or a missing child, gives the identity.
			return v.size() == 16 ? Matrix::FromArray(v.data()) : Matrix::Identity();
		}
	}

	class SceneBuilder
	{
	public:
		explicit SceneBuilder(const Document& aDocument) : myDocument(aDocument) {}

		// Order matters: templates must be known before objects read their property tables, all
		// objects must exist before connections look up their ids, and the tree must be built
		// before nodes are typed.
		std::string Build(Scene& aScene)
		{
			myScene = &aScene;
			ReadTemplates();
			ReadGlobalSettings();
			ReadTakes();
			auto rootNode = std::make_unique<Node>();
			rootNode->scene = myScene;
			rootNode->name = "RootNode";
			myScene->myRoot = rootNode.get();
			// The root keeps id 0 and ReadObject skips objects with id 0, so connections to parent
			// 0 attach to this root and no file object can replace it.
			myNodes[0] = rootNode.get();
			myScene->myNodeStore.push_back(std::move(rootNode));

			if (const Element* objects = myDocument.root.Find("Objects"))
				for (const Element& object : objects->children)
					if (std::string error = ReadObject(object); !error.empty())
						return error;
			if (const Element* connections = myDocument.root.Find("Connections"))
				for (const Element& c : connections->children)
					Connect(c);
			if (std::string error = BuildTree(); !error.empty())
				return error;
			BindAnimation();
			ReadPoses();
			return {};
		}

	private:
		// Templates are keyed by the ObjectType's first property, such as "Model", which Table
		// matches against an object's element name; a repeated type replaces the earlier template.
		void ReadTemplates()
		{
			const Element* definitions = myDocument.root.Find("Definitions");
			if (!definitions)
				return;
			for (const Element& type : definitions->children)
			{
				if (type.name != "ObjectType" || !type.Prop(0))
					continue;
				if (const Element* t = type.Find("PropertyTemplate"))
					if (const Element* p = t->Find("Properties70"))
						myTemplates[std::string(type.Prop(0)->AsString())] = p;
			}
		}

		PropertyTable Table(const Element& aObject) const
		{
			PropertyTable table;
			table.own = aObject.Find("Properties70");
			if (auto it = myTemplates.find(aObject.name); it != myTemplates.end())
				table.fallback = it->second;
			return table;
		}

		void ReadGlobalSettings()
		{
			const Element* settings = myDocument.root.Find("GlobalSettings");
			if (!settings)
				return;
			// Global settings have no template, so every missing key keeps its GlobalSettings
			// default.
			PropertyTable t;
			t.own = settings->Find("Properties70");
			GlobalSettings& g = myScene->mySettings;
			g.upAxis = static_cast<int>(t.Integer("UpAxis", g.upAxis));
			g.upAxisSign = static_cast<int>(t.Integer("UpAxisSign", g.upAxisSign));
			g.frontAxis = static_cast<int>(t.Integer("FrontAxis", g.frontAxis));
			g.frontAxisSign = static_cast<int>(t.Integer("FrontAxisSign", g.frontAxisSign));
			g.coordAxis = static_cast<int>(t.Integer("CoordAxis", g.coordAxis));
			g.coordAxisSign = static_cast<int>(t.Integer("CoordAxisSign", g.coordAxisSign));
			g.unitScaleFactor = t.Real("UnitScaleFactor", g.unitScaleFactor);
			g.timeMode = static_cast<int>(t.Integer("TimeMode", g.timeMode));
			g.customFrameRate = t.Real("CustomFrameRate", g.customFrameRate);
		}

		// A take without a LocalTime holding two properties is dropped even when it has a name;
		// with repeated names GetTakeInfo returns the first.
		void ReadTakes()
		{
			const Element* takes = myDocument.root.Find("Takes");
			if (!takes)
				return;
			for (const Element& take : takes->children)
			{
				if (take.name != "Take" || !take.Prop(0))
					continue;
				TakeInfo info;
				info.name = std::string(take.Prop(0)->AsString());
				const Element* local = take.Find("LocalTime");
				if (!local || local->properties.size() < 2)
					continue;
				info.localStart = local->properties[0].AsInteger();
				info.localStop = local->properties[1].AsInteger();
				myScene->myTakes.push_back(std::move(info));
			}
		}

		std::string ReadObject(const Element& aObject)
		{
			// Objects without an integer id, or with id 0 (reserved for the root), are skipped
			// without error.
			if (!aObject.Prop(0) || aObject.Prop(0)->kind != Property::Kind::Integer)
				return {};
			const uint64_t id = static_cast<uint64_t>(aObject.Prop(0)->integer);
			if (id == 0)
				return {};
			const std::string name = ObjectName(aObject.Prop(1));
			const std::string_view subclass = aObject.Prop(2) ? aObject.Prop(2)->AsString() : std::string_view{};
			if (aObject.name == "Model")
				ReadModel(aObject, id, name, subclass);
			else if (aObject.name == "Geometry" && subclass == "Mesh")
				return ReadGeometry(aObject, id, name);
			else if (aObject.name == "Material")
			{
				auto material = std::make_unique<Material>();
				material->id = id;
				material->name = name;
				// A repeated id replaces the map entry that connections use, while both materials
				// stay in the scene's list.
				myMaterials[id] = material.get();
				myScene->myMaterials.push_back(material.get());
				myScene->myMaterialStore.push_back(std::move(material));
			}
			else if (aObject.name == "Deformer" && subclass == "Skin")
			{
				auto skin = std::make_unique<Skin>();
				mySkins[id] = skin.get();
				myScene->mySkinStore.push_back(std::move(skin));
			}
			else if (aObject.name == "Deformer" && subclass == "Cluster")
				ReadCluster(aObject, id);
			else if (aObject.name == "AnimationStack")
			{
				auto stack = std::make_unique<AnimStack>();
				stack->name = name;
				const PropertyTable t = Table(aObject);
				// Either key, found in the object's own block or in its template, marks the stack
				// as timed; the key that is missing reads as 0.
				if (t.Find("LocalStart") || t.Find("LocalStop"))
				{
					stack->hasLocalTime = true;
					stack->localStart = t.Integer("LocalStart", 0);
					stack->localStop = t.Integer("LocalStop", 0);
				}
				myStacks[id] = stack.get();
				myScene->myStacks.push_back(stack.get());
				myScene->myStackStore.push_back(std::move(stack));
			}
			else if (aObject.name == "AnimationLayer")
			{
				auto layer = std::make_unique<AnimLayer>();
				layer->name = name;
				myLayers[id] = layer.get();
				myScene->myLayerStore.push_back(std::move(layer));
			}
			else if (aObject.name == "AnimationCurveNode")
			{
				auto curveNode = std::make_unique<AnimCurveNode>();
				const PropertyTable t = Table(aObject);
				// The d|X, d|Y and d|Z values are the channel values used where no curve is
				// connected.
				curveNode->defaults = { t.Real("d|X", 0), t.Real("d|Y", 0), t.Real("d|Z", 0) };
				myCurveNodes[id] = curveNode.get();
				myScene->myCurveNodeStore.push_back(std::move(curveNode));
			}
			else if (aObject.name == "AnimationCurve")
				ReadCurve(aObject, id);
			else if (aObject.name == "Pose" && subclass == "BindPose")
				myPoseElements.push_back(&aObject);
			return {};
		}

		void ReadModel(const Element& aObject, uint64_t aId, const std::string& aName, std::string_view aSubclass)
		{
			auto node = std::make_unique<Node>();
			node->id = aId;
			node->name = aName;
			node->scene = myScene;
			// This type is provisional; BuildTree resets it to None when no geometry has
			// connected.
			if (aSubclass == "Mesh")
				node->type = AttributeType::Mesh; // confirmed when a geometry connects
			else if (aSubclass == "LimbNode" || aSubclass == "Limb" || aSubclass == "Root")
				node->type = AttributeType::Skeleton;
			else if (aSubclass == "Null")
				node->type = AttributeType::Null;
			else if (aSubclass == "LodGroup")
				node->type = AttributeType::LodGroup;
			else if (!aSubclass.empty())
				node->type = AttributeType::Other;
			const PropertyTable t = Table(aObject);
			node->translation = t.Vector("Lcl Translation", {});
			node->rotation = t.Vector("Lcl Rotation", {});
			node->scaling = t.Vector("Lcl Scaling", { 1, 1, 1 });
			node->rotationOffset = t.Vector("RotationOffset", {});
			node->rotationPivot = t.Vector("RotationPivot", {});
			node->scalingOffset = t.Vector("ScalingOffset", {});
			node->scalingPivot = t.Vector("ScalingPivot", {});
			node->preRotation = t.Vector("PreRotation", {});
			node->postRotation = t.Vector("PostRotation", {});
			const int64_t order = t.Integer("RotationOrder", 0);
			// An order outside 0 to 6 falls back to XYZ, and an inherit type outside 0 to 2 falls
			// back to RSrs, the same as a missing one.
			node->rotationOrder = order >= 0 && order <= 6 ? static_cast<RotationOrder>(order) : RotationOrder::XYZ;
			node->rotationActive = t.Integer("RotationActive", 0) != 0;
			const int64_t inherit = t.Integer("InheritType", 1);
			node->inheritType = inherit >= 0 && inherit <= 2 ? static_cast<InheritType>(inherit) : InheritType::RSrs;
			node->geometricTranslation = t.Vector("GeometricTranslation", {});
			node->geometricRotation = t.Vector("GeometricRotation", {});
			node->geometricScaling = t.Vector("GeometricScaling", { 1, 1, 1 });
			myNodes[aId] = node.get();
			myScene->myNodeStore.push_back(std::move(node));
		}

		std::string ReadGeometry(const Element& aObject, uint64_t aId, const std::string& aName)
		{
			auto mesh = std::make_unique<Mesh>();
			mesh->name = aName;
			if (const Property* p = ChildValue(aObject, "Vertices"))
			{
				const std::vector<double> v = TakeReals(p);
				// For example, 7 reals fail the load instead of losing the last coordinate.
				if (v.size() % 3 != 0)
					return "control points do not form triples";
				mesh->controlPoints.resize(v.size() / 3);
				for (size_t i = 0; i + 2 < v.size(); i += 3)
					mesh->controlPoints[i / 3] = { v[i], v[i + 1], v[i + 2], 1.0 };
			}
			if (const Property* p = ChildValue(aObject, "PolygonVertexIndex"))
			{
				std::vector<int64_t> converted;
				const std::vector<int64_t>& corners = p->kind == Property::Kind::IntegerArray ? p->integers : (converted = p->ToIntegers());
				mesh->polygonVertices.reserve(corners.size());
				// This reserve assumes mostly triangles; the vectors still grow past it for larger
				// polygons.
				mesh->polygonStarts.reserve(corners.size() / 3 + 2);
				const int64_t pointCount = static_cast<int64_t>(mesh->controlPoints.size());
				// A negative value marks a polygon's last corner and ~c recovers its point: [0, 1,
				// -3] gives corners [0, 1, 2] and polygonStarts [0, 3].
				for (int64_t c : corners)
				{
					const bool last = c < 0;
					const int64_t point = last ? ~c : c;
					// Because ~c of a negative c is never negative, only the upper bound needs a
					// check; with no Vertices, every corner fails here.
					if (point >= pointCount)
						return "polygon corner names a missing control point";
					mesh->polygonVertices.push_back(static_cast<int32_t>(point));
					if (last)
						mesh->polygonStarts.push_back(static_cast<uint32_t>(mesh->polygonVertices.size()));
				}
				// An unterminated final polygon is closed at the end of the list.
				if (mesh->polygonStarts.back() != mesh->polygonVertices.size())
					mesh->polygonStarts.push_back(static_cast<uint32_t>(mesh->polygonVertices.size()));
				// An empty list leaves polygonStarts at [0], so the mesh has no polygons.
				Release(p);
			}
			std::vector<std::pair<int64_t, const Element*>> elements;
			for (const Element& child : aObject.children)
				elements.push_back({ child.Prop(0) ? child.Prop(0)->AsInteger() : 0, &child });
			// Children are ordered by their first property, the layer's index, so elements of one
			// kind land in index order; ties and children without that property keep file order.
			std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
			for (const auto& [typedIndex, element] : elements)
			{
				const Element& e = *element;
				if (e.name == "LayerElementNormal")
					mesh->normals.push_back(ReadLayer(e, "Normals", "NormalsIndex", 3));
				else if (e.name == "LayerElementTangent")
					mesh->tangents.push_back(ReadLayer(e, "Tangents", "TangentsIndex", 3));
				else if (e.name == "LayerElementBinormal")
					mesh->binormals.push_back(ReadLayer(e, "Binormals", "BinormalsIndex", 3));
				else if (e.name == "LayerElementUV")
					mesh->uvs.push_back(ReadLayer(e, "UV", "UVIndex", 2));
				else if (e.name == "LayerElementColor")
					mesh->colors.push_back(ReadLayer(e, "Colors", "ColorIndex", 4));
				else if (e.name == "LayerElementMaterial")
				{
					MaterialElement m;
					m.mapping = ParseMapping(ChildString(e, "MappingInformationType"));
					m.reference = ParseReference(ChildString(e, "ReferenceInformationType"));
					m.indices = ToInt32(ChildValue(e, "Materials"));
					mesh->materials.push_back(std::move(m));
				}
			}
			// The mesh is registered only on success; on an earlier return the unique_ptr frees
			// it.
			myMeshes[aId] = mesh.get();
			myScene->myMeshStore.push_back(std::move(mesh));
			return {};
		}

		static LayerElement ReadLayer(const Element& e, std::string_view aDirect, std::string_view aIndex, int aComponents)
		{
			LayerElement layer;
			layer.name = std::string(ChildString(e, "Name"));
			layer.components = aComponents;
			layer.mapping = ParseMapping(ChildString(e, "MappingInformationType"));
			layer.reference = ParseReference(ChildString(e, "ReferenceInformationType"));
			layer.direct = TakeReals(ChildValue(e, aDirect));
			layer.index = ToInt32(ChildValue(e, aIndex));
			return layer;
		}

		void ReadCluster(const Element& aObject, uint64_t aId)
		{
			auto cluster = std::make_unique<Cluster>();
			cluster->indices = ToInt32(ChildValue(aObject, "Indexes"));
			cluster->weights = TakeReals(ChildValue(aObject, "Weights"));
			// A weight list shorter than the index list leaves the extra
			// indices without influence.
			cluster->indices.resize(std::min(cluster->indices.size(), cluster->weights.size()));
			cluster->weights.resize(cluster->indices.size());
			// Files keep "Transform" in the bone's bind space (the mesh's bind
			// matrix times the inverse link matrix); readers are handed the
			// mesh's global bind matrix, as FBX tools present it.
			cluster->transformLink = ReadMatrix(aObject, "TransformLink");
			// A missing matrix reads as the identity, so with neither present both stay identity.
			cluster->transform = ReadMatrix(aObject, "Transform") * cluster->transformLink;
			myClusters[aId] = cluster.get();
			myScene->myClusterStore.push_back(std::move(cluster));
		}

		void ReadCurve(const Element& aObject, uint64_t aId)
		{
			auto curve = std::make_unique<AnimCurve>();
			const Property* times = ChildValue(aObject, "KeyTime");
			const Property* values = ChildValue(aObject, "KeyValueFloat");
			if (const Property* d = ChildValue(aObject, "Default"))
				curve->defaultValue = static_cast<float>(d->AsReal());
			std::vector<int64_t> t = times ? times->ToIntegers() : std::vector<int64_t>{};
			std::vector<double> v = values ? values->ToReals() : std::vector<double>{};
			// Keys are limited to whichever of the times and values lists is shorter, so extra
			// entries in the longer list are dropped.
			const size_t count = std::min(t.size(), v.size());
			const std::vector<int64_t> attrFlags = ChildValue(aObject, "KeyAttrFlags") ? ChildValue(aObject, "KeyAttrFlags")->ToIntegers() : std::vector<int64_t>{};
			const std::vector<double> attrData = ChildValue(aObject, "KeyAttrDataFloat") ? ChildValue(aObject, "KeyAttrDataFloat")->ToReals() : std::vector<double>{};
			const std::vector<int64_t> refCounts = ChildValue(aObject, "KeyAttrRefCount") ? ChildValue(aObject, "KeyAttrRefCount")->ToIntegers() : std::vector<int64_t>{};
			// Attributes are shared by runs of keys: attribute a serves the next refCounts[a] keys.
			std::vector<uint32_t> keyFlags(count, 0);
			std::vector<std::array<float, 4>> keyData(count, std::array<float, 4>{ 0, 0, 0, 0 });
			size_t key = 0;
			// Example: refCounts [2, 3] and flags [f0, f1] over 5 keys give keys 0 and 1 f0 and
			// keys 2 to 4 f1. An attribute without a count covers all remaining keys, keys past
			// every run keep flag 0, and missing data reads 0.
			for (size_t a = 0; a < attrFlags.size() && key < count; ++a)
			{
				// A negative or zero count runs no keys, so that attribute is skipped.
				const int64_t run = a < refCounts.size() ? refCounts[a] : int64_t(count - key);
				for (int64_t r = 0; r < run && key < count; ++r, ++key)
				{
					keyFlags[key] = static_cast<uint32_t>(attrFlags[a]);
					for (int i = 0; i < 4; ++i)
						if (4 * a + i < attrData.size())
							keyData[key][i] = static_cast<float>(attrData[4 * a + i]);
				}
			}
			std::vector<size_t> order(count);
			std::iota(order.begin(), order.end(), size_t(0));
			// Attributes were assigned by file position before sorting, so each key carries its
			// own flags; a stable sort keeps keys with equal times in file order, and Evaluate
			// relies on the ascending times.
			std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t[a] < t[b]; });
			for (size_t i : order)
			{
				curve->times.push_back(t[i]);
				curve->values.push_back(static_cast<float>(v[i]));
				curve->flags.push_back(keyFlags[i]);
				curve->data.push_back(keyData[i]);
			}
			myCurves[aId] = curve.get();
			myScene->myCurveStore.push_back(std::move(curve));
		}

		void Connect(const Element& c)
		{
			// Branches are tried in order by the kind of the child object; an unknown id, or a
			// pair that no branch accepts, is ignored.
			if (c.name != "C" || c.properties.size() < 3)
				return;
			const std::string_view kind = c.properties[0].AsString();
			const uint64_t child = static_cast<uint64_t>(c.properties[1].AsInteger());
			const uint64_t parent = static_cast<uint64_t>(c.properties[2].AsInteger());
			const std::string_view property = c.properties.size() > 3 ? c.properties[3].AsString() : std::string_view{};
			const auto nodeParent = myNodes.find(parent);
			const auto nodeChild = myNodes.find(child);
			// A model-to-model link must be an "OO" connection; it only records the link, and
			// BuildTree decides the actual parent.
			if (nodeChild != myNodes.end() && nodeParent != myNodes.end() && kind == "OO")
				myTreeLinks[parent].push_back(nodeChild->second);
			else if (auto mesh = myMeshes.find(child); mesh != myMeshes.end() && nodeParent != myNodes.end())
			{
				// The first geometry connected to a model wins; later ones are ignored.
				if (!nodeParent->second->mesh)
					nodeParent->second->mesh = mesh->second;
			}
			else if (auto material = myMaterials.find(child); material != myMaterials.end() && nodeParent != myNodes.end())
				nodeParent->second->materials.push_back(material->second);
			else if (auto skin = mySkins.find(child); skin != mySkins.end())
			{
				if (auto m = myMeshes.find(parent); m != myMeshes.end())
					m->second->skins.push_back(skin->second);
			}
			else if (auto cluster = myClusters.find(child); cluster != myClusters.end())
			{
				if (auto s = mySkins.find(parent); s != mySkins.end())
					s->second->clusters.push_back(cluster->second);
			}
			else if (nodeChild != myNodes.end())
			{
				// A model connected to a cluster becomes its bone, and the first such model wins.
				if (auto cl = myClusters.find(parent); cl != myClusters.end() && !cl->second->link)
					cl->second->link = nodeChild->second;
			}
			else if (auto layer = myLayers.find(child); layer != myLayers.end())
			{
				if (auto s = myStacks.find(parent); s != myStacks.end())
					s->second->layers.push_back(layer->second);
			}
			else if (auto curveNode = myCurveNodes.find(child); curveNode != myCurveNodes.end())
			{
				if (auto l = myLayers.find(parent); l != myLayers.end())
					l->second->curveNodes.push_back(curveNode->second);
				else if (nodeParent != myNodes.end() && kind == "OP")
				{
					curveNode->second->property = std::string(property);
					myCurveNodeTargets[curveNode->second].push_back(nodeParent->second);
				}
			}
			else if (auto curve = myCurves.find(child); curve != myCurves.end() && kind == "OP")
			{
				if (auto cn = myCurveNodes.find(parent); cn != myCurveNodes.end())
				{
					// Only d|X, d|Y and d|Z select an axis, and the first curve connected to an
					// axis keeps it.
					const int axis = property == "d|X" ? 0 : property == "d|Y" ? 1 : property == "d|Z" ? 2 : -1;
					if (axis >= 0 && !cn->second->curves[axis])
						cn->second->curves[axis] = curve->second;
				}
			}
		}

		// The node tree is walked from the root: a node joins under the first
		// parent that reaches it, so repeated or cyclic links cannot loop.
		std::string BuildTree()
		{
			// The walk uses an explicit stack so that deep trees cannot exhaust the call stack;
			// nodes never reached from the root are left out of myWalk and keep no parent.
			std::unordered_set<const Node*> placed{ myScene->myRoot };
			struct Frame { Node* node; size_t next; };
			std::vector<Frame> stack{ { myScene->myRoot, 0 } };
			myScene->myWalk.push_back(myScene->myRoot);
			while (!stack.empty())
			{
				Frame& top = stack.back();
				const auto links = myTreeLinks.find(top.node->id);
				if (links == myTreeLinks.end() || top.next >= links->second.size())
				{
					stack.pop_back();
					continue;
				}
				// next advances before the child is pushed, so when the frame is on top again it
				// resumes at the following link.
				Node* child = links->second[top.next++];
				if (!placed.insert(child).second)
					continue;
				// With the root at depth 0, the deepest node allowed is at depth 512; placing one
				// at depth 513 fails the load.
				if (stack.size() > static_cast<size_t>(theMaxNodeDepth))
					return "node tree too deep";
				child->parent = top.node;
				top.node->children.push_back(child);
				myScene->myWalk.push_back(child);
				stack.push_back({ child, 0 });
			}
			// Only reachable nodes are retyped; a node outside the tree keeps its provisional
			// type.
			for (Node* node : myScene->myWalk)
				if (node->type == AttributeType::Mesh && !node->mesh)
					node->type = AttributeType::None;
			return {};
		}

		// Curve nodes animate their targets through the first stack only;
		// within it the first layer animating a property wins.
		void BindAnimation()
		{
			if (myScene->myStacks.empty())
				return;
			// The front stack is the first AnimationStack read from the file, and its layers are
			// visited in connection order.
			for (AnimLayer* layer : myScene->myStacks.front()->layers)
				for (AnimCurveNode* curveNode : layer->curveNodes)
				{
					const auto targets = myCurveNodeTargets.find(curveNode);
					if (targets == myCurveNodeTargets.end())
						continue;
					for (Node* node : targets->second)
					{
						// Curve nodes for any other property are never bound to a node channel.
						AnimCurveNode** slot = curveNode->property == "Lcl Translation" ? &node->animTranslation
							: curveNode->property == "Lcl Rotation" ? &node->animRotation
							: curveNode->property == "Lcl Scaling" ? &node->animScaling : nullptr;
						if (slot && !*slot)
							*slot = curveNode;
					}
				}
		}

		// Poses are read last so that every model id is known; entries naming unknown nodes are
		// skipped, and a bad matrix reads as the identity.
		void ReadPoses()
		{
			for (const Element* pose : myPoseElements)
			{
				BindPose bindPose;
				bindPose.name = ObjectName(pose->Prop(1));
				for (const Element& entry : pose->children)
				{
					if (entry.name != "PoseNode")
						continue;
					const Property* id = ChildValue(entry, "Node");
					const auto node = id ? myNodes.find(static_cast<uint64_t>(id->AsInteger())) : myNodes.end();
					if (node != myNodes.end())
						bindPose.nodes.push_back({ node->second, ReadMatrix(entry, "Matrix") });
				}
				myScene->myPoses.push_back(std::move(bindPose));
			}
		}

		const Document& myDocument;
		Scene* myScene = nullptr;
		std::unordered_map<std::string, const Element*> myTemplates;
		std::unordered_map<uint64_t, Node*> myNodes;
		std::unordered_map<uint64_t, Mesh*> myMeshes;
		std::unordered_map<uint64_t, Material*> myMaterials;
		std::unordered_map<uint64_t, Skin*> mySkins;
		std::unordered_map<uint64_t, Cluster*> myClusters;
		std::unordered_map<uint64_t, AnimStack*> myStacks;
		std::unordered_map<uint64_t, AnimLayer*> myLayers;
		std::unordered_map<uint64_t, AnimCurveNode*> myCurveNodes;
		std::unordered_map<uint64_t, AnimCurve*> myCurves;
		std::unordered_map<uint64_t, std::vector<Node*>> myTreeLinks;
		std::unordered_map<const AnimCurveNode*, std::vector<Node*>> myCurveNodeTargets;
		std::vector<const Element*> myPoseElements;
	};

	LoadResult LoadScene(std::string_view aBytes)
	{
		// The caller keeps the bytes alive for the whole load.
		return LoadDocument(ReadDocument(aBytes));
	}

	LoadResult LoadScene(std::string&& aBytes)
	{
		ReadResult read = ReadDocument(aBytes);
		// The file's bytes are not needed once its records are read.
		std::string().swap(aBytes);
		return LoadDocument(std::move(read));
	}

	LoadResult LoadDocument(ReadResult aRead)
	{
		LoadResult result;
		ReadResult read = std::move(aRead);
		// A read failure passes on the reader's error and returns no scene.
		if (!read.document)
		{
			result.error = read.error;
			return result;
		}
		auto scene = std::make_unique<Scene>();
		SceneBuilder builder(*read.document);
		result.error = builder.Build(*scene);
		// The scene is handed out only on success; on failure it is destroyed here, leaving
		// result.scene null and the error set.
		if (result.error.empty())
			result.scene = std::move(scene);
		return result;
	}

	LoadResult LoadSceneFile(const std::filesystem::path& aPath)
	{
		LoadResult result;
		// Binary mode keeps bytes unchanged by newline translation.
		std::ifstream file(aPath, std::ios::binary);
		if (!file)
		{
			result.error = "cannot open file";
			return result;
		}
		// The whole file is read into memory and then moved, so LoadScene can free it as soon as
		// the records are read; the extra parentheses keep this a variable definition rather than
		// a function declaration.
		std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		return LoadScene(std::move(bytes));
	}
}
