#include "ParticleTestSupport.h"

#include <Korvel/particles/ParticleSystem.h>

#include <memory>

using namespace KorvelTest;
using Korvel::Emitter;
using Korvel::ParticleSystem;
using Korvel::ParticleVertex;

namespace
{
	// Keeps a given number of particles alive in an emitter: a burst at 0 and
	// a long lifetime.
	std::shared_ptr<Emitter> BurstEmitter(int aCount, float aLifetime = 100.0f)
	{
		auto emitter = std::make_shared<Emitter>();
		emitter->SpawnRate = 0.0f;
		emitter->Bursts = { { 0.0f, aCount, false } };
		emitter->Modules.push_back(std::make_shared<RecordingModule>(aLifetime));
		return emitter;
	}

	size_t HeldRecords(const ParticleSystem& aSystem)
	{
		size_t held = 0;
		for (const std::shared_ptr<Emitter>& emitter : aSystem.GetEmitters())
			held += emitter->Particles.size();
		return held;
	}

	// A trail particle with aPoints recorded points along x.
	void SetTrail(Korvel::Particle& aParticle, int aPoints)
	{
		aParticle.TrailCount = aPoints;
		aParticle.TrailHead = aPoints % Korvel::Particle::MaxTrailPoints;
		for (int i = 0; i < Korvel::Particle::MaxTrailPoints; ++i)
			aParticle.TrailPoints[i] = { float(i), 0.0f, 0.0f };
		aParticle.Position = { 100.0f, 0.0f, 0.0f };
	}
}

class ParticleSystemTest : public ParticleTest
{
};

TEST_F(ParticleSystemTest, WithoutLiveParticlesNoVerticesAndNoBuffer)
{
	ParticleSystem system;
	system.GetEmitters().push_back(std::make_shared<Emitter>());
	system.Update(0.1f);
	EXPECT_EQ(system.GetVertexCount(), 0u);
	EXPECT_FALSE(system.GetVertexBuffer().IsCreated());
}

TEST_F(ParticleSystemTest, EmittersAppendTheirVerticesInOrder)
{
	ParticleSystem system;
	system.GetEmitters().push_back(BurstEmitter(3));
	system.GetEmitters().push_back(BurstEmitter(5));
	system.Update(0.1f);
	EXPECT_EQ(system.GetVertexCount(), 8u);
	EXPECT_EQ(system.GetEmitters()[0]->VertexCount, 3u);
	EXPECT_EQ(system.GetEmitters()[1]->VertexCount, 5u);
	// The second emitter's draw starts after the first one's vertices.
	EXPECT_EQ(system.GetVertexData().size(), 8u);
	// No renderer: the vertex buffer is left for the frame to make.
	EXPECT_FALSE(system.GetVertexBuffer().IsCreated());
	system.Update(0.1f);
	EXPECT_EQ(system.GetVertexCount(), 8u);
}

// All emitters of a system together stay within its particle budget: the
// first fills what it asks, the next what is left, none grows its pool past
// what it may hold; particles dying make room again.
TEST_F(ParticleSystemTest, EmittersShareTheSystemsParticleBudget)
{
	ParticleSystem system;
	system.GetEmitters().push_back(BurstEmitter(600, 0.15f));
	system.GetEmitters().push_back(BurstEmitter(600, 0.15f));
	system.Update(0.1f, 1000);
	EXPECT_EQ(system.GetEmitters()[0]->LiveCount, 600u);
	EXPECT_EQ(system.GetEmitters()[1]->LiveCount, 400u);
	EXPECT_EQ(system.GetLiveCount(), 1000u);
	EXPECT_LE(system.GetEmitters()[1]->Particles.size(), 400u);
	system.Update(0.1f, 1000);
	EXPECT_EQ(system.GetLiveCount(), 0u);
	// A burst that fires again (rewound) after the others have died.
	system.Restart();
	system.Update(0.1f, 100);
	EXPECT_EQ(system.GetLiveCount(), 100u);
	// Without a budget of its own a system holds at most its bound.
	EXPECT_EQ(ParticleSystem::MaxParticles, Emitter::MaxLiveParticles);
}

// Pools keep their size when their particles die, so the bound counts the
// records they hold: particles dying at birth must not let each emitter in
// turn grow a pool to the whole bound.
TEST_F(ParticleSystemTest, PoolsTogetherHoldAtMostTheSystemsBound)
{
	for (const float lifetime : { 0.0f, 100.0f })
	{
		ParticleSystem system;
		for (int i = 0; i < 3; ++i)
			system.GetEmitters().push_back(BurstEmitter(int(ParticleSystem::MaxParticles), lifetime));
		system.Update(0.1f);
		EXPECT_LE(HeldRecords(system), ParticleSystem::MaxParticles) << lifetime;
		system.Restart();
		system.Update(0.1f);
		EXPECT_LE(HeldRecords(system), ParticleSystem::MaxParticles) << lifetime;
		EXPECT_LE(system.GetLiveCount(), ParticleSystem::MaxParticles) << lifetime;
	}
}

TEST_F(ParticleSystemTest, BillboardVertexCarriesTheParticle)
{
	Emitter emitter;
	emitter.LiveCount = 1;
	Korvel::Particle& particle = emitter.Particles[0];
	particle.Position = { 1.0f, 2.0f, 3.0f };
	particle.Velocity = { 4.0f, 5.0f, 6.0f };
	particle.Color = { 0.1f, 0.2f, 0.3f, 0.4f };
	particle.Size = { 7.0f, 8.0f, 9.0f };
	particle.Rotation = 1.5f;
	particle.Age = 1.0f;
	particle.Lifetime = 4.0f;
	particle.ChannelMask = { 0.0f, 1.0f, 0.0f, 0.0f };
	particle.Frame = 6;
	std::vector<ParticleVertex> vertices(2);
	emitter.BuildBillboardVertices(vertices);
	ASSERT_EQ(vertices.size(), 3u);
	EXPECT_EQ(emitter.VertexCount, 1u);
	const ParticleVertex& vertex = vertices[2];
	ExpectNear(vertex.Position, { 1.0f, 2.0f, 3.0f, 1.0f });
	ExpectNear(vertex.Color, { 0.1f, 0.2f, 0.3f, 0.4f });
	ExpectNear(vertex.Velocity, { 4.0f, 5.0f, 6.0f });
	EXPECT_FLOAT_EQ(vertex.Lifetime, 0.75f);
	EXPECT_FLOAT_EQ(vertex.Angle, 1.5f);
	EXPECT_FLOAT_EQ(vertex.Size.x, 7.0f);
	EXPECT_FLOAT_EQ(vertex.Size.y, 8.0f);
	ExpectNear(vertex.ChannelMask, { 0.0f, 1.0f, 0.0f, 0.0f });
	EXPECT_EQ(vertex.Index, 6u);
}

TEST_F(ParticleSystemTest, LocalSpaceVerticesAreTransformedByTheEmitter)
{
	Emitter emitter;
	emitter.SimulationSpace = Korvel::SimulationSpace::Local;
	emitter.WorldMatrix = Mat4::CreateRotationAroundZ(1.5707964f);
	emitter.WorldMatrix.SetTranslation({ 10.0f, 0.0f, 0.0f });
	emitter.LiveCount = 1;
	emitter.Particles[0].Position = { 1.0f, 0.0f, 0.0f };
	emitter.Particles[0].Velocity = { 2.0f, 0.0f, 0.0f };
	emitter.Particles[0].Lifetime = 1.0f;
	std::vector<ParticleVertex> vertices;
	emitter.BuildBillboardVertices(vertices);
	// Turned a quarter about z, then moved by 10: a point, and a direction
	// without the move.
	ExpectNear(vertices[0].Position, { 10.0f, 1.0f, 0.0f, 1.0f });
	ExpectNear(vertices[0].Velocity, { 0.0f, 2.0f, 0.0f });

	emitter.WorldMatrix = Mat4::CreateTranslation({ 10.0f, 0.0f, 0.0f });
	vertices.clear();
	emitter.BuildBillboardVertices(vertices);
	ExpectNear(vertices[0].Position, { 11.0f, 0.0f, 0.0f, 1.0f });
}

TEST_F(ParticleSystemTest, TrailsAddFourVerticesPerSegment)
{
	struct Case
	{
		int points;
		size_t vertices;
	};
	for (const Case c : { Case{ 3, 0u }, Case{ 4, 12u }, Case{ 9, 32u }, Case{ 16, 60u } })
	{
		Emitter emitter;
		emitter.LiveCount = 1;
		SetTrail(emitter.Particles[0], c.points);
		std::vector<ParticleVertex> vertices;
		emitter.BuildTrailVertices(vertices);
		EXPECT_EQ(vertices.size(), c.vertices) << c.points;
		EXPECT_EQ(emitter.VertexCount, c.vertices) << c.points;
	}
}

// Most particles of a trail emitter hold no trail yet: the array grows by
// what the trails hold, not by a full trail per live particle.
TEST_F(ParticleSystemTest, TrailVerticesTakeRoomForThePointsTheTrailsHold)
{
	Emitter emitter;
	emitter.Particles.resize(1000);
	emitter.LiveCount = 1000;
	SetTrail(emitter.Particles[10], 4);
	SetTrail(emitter.Particles[500], 16);
	std::vector<ParticleVertex> vertices;
	emitter.BuildTrailVertices(vertices);
	EXPECT_EQ(vertices.size(), 72u);
	EXPECT_EQ(vertices.capacity(), 72u);
}

// The array the emitters append to stops at the vertex bound: trails go whole
// or not at all, billboards take what room is left.
TEST_F(ParticleSystemTest, VerticesStopAtTheBound)
{
	constexpr size_t FullTrail = 60;
	Emitter trails;
	const size_t fitting = Emitter::MaxVertices / FullTrail;
	trails.Particles.resize(fitting + 1);
	trails.LiveCount = fitting + 1;
	for (Korvel::Particle& particle : trails.Particles)
		SetTrail(particle, Korvel::Particle::MaxTrailPoints);
	std::vector<ParticleVertex> vertices;
	trails.BuildTrailVertices(vertices);
	EXPECT_EQ(vertices.size(), fitting * FullTrail);
	EXPECT_EQ(trails.VertexCount, fitting * FullTrail);

	Emitter billboards;
	billboards.Particles.resize(FullTrail);
	billboards.LiveCount = FullTrail;
	billboards.BuildBillboardVertices(vertices);
	EXPECT_EQ(vertices.size(), Emitter::MaxVertices);
	EXPECT_EQ(billboards.VertexCount, Emitter::MaxVertices - fitting * FullTrail);
	trails.BuildTrailVertices(vertices);
	EXPECT_EQ(trails.VertexCount, 0u);
	EXPECT_EQ(vertices.size(), Emitter::MaxVertices);
}

TEST_F(ParticleSystemTest, TrailSegmentsRunOldestFirstAndEndAtTheParticle)
{
	Emitter emitter;
	emitter.LiveCount = 1;
	Korvel::Particle& particle = emitter.Particles[0];
	SetTrail(particle, 4);
	std::vector<ParticleVertex> vertices;
	emitter.BuildTrailVertices(vertices);
	ASSERT_EQ(vertices.size(), 12u);
	// Segments (0,1,2,3), (1,2,3,P), (2,3,P,P); LIFETIME is index / 4, at most 1.
	const float expectedX[12] = { 0, 1, 2, 3, 1, 2, 3, 100, 2, 3, 100, 100 };
	const float expectedLife[12] = { 0.0f, 0.25f, 0.5f, 0.75f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.75f, 1.0f, 1.0f };
	for (size_t i = 0; i < 12; ++i)
	{
		EXPECT_FLOAT_EQ(vertices[i].Position.x, expectedX[i]) << i;
		EXPECT_FLOAT_EQ(vertices[i].Lifetime, expectedLife[i]) << i;
	}

	// A full ring starts at the head, the oldest point.
	SetTrail(particle, 16);
	particle.TrailHead = 5;
	vertices.clear();
	emitter.BuildTrailVertices(vertices);
	ASSERT_EQ(vertices.size(), 60u);
	EXPECT_FLOAT_EQ(vertices[0].Position.x, 5.0f);
	EXPECT_FLOAT_EQ(vertices[1].Position.x, 6.0f);
	EXPECT_FLOAT_EQ(vertices[59].Position.x, 100.0f);
}

TEST_F(ParticleSystemTest, TrailRenderModeBuildsTrailVertices)
{
	ParticleSystem system;
	auto emitter = BurstEmitter(2);
	emitter->RenderMode = Korvel::EmitterRenderMode::Trail;
	system.GetEmitters().push_back(emitter);
	system.Update(0.1f);
	// No trail points recorded yet: nothing to draw.
	EXPECT_EQ(system.GetVertexCount(), 0u);
	SetTrail(emitter->Particles[0], 5);
	system.Update(0.1f);
	EXPECT_EQ(system.GetVertexCount(), 16u);
}

TEST_F(ParticleSystemTest, CopiesGetNewEmittersSharingModulesAndKeepTheirOwnBuffer)
{
	ParticleSystem source;
	source.GetEmitters().push_back(BurstEmitter(2));
	source.SetPosition({ 1.0f, 2.0f, 3.0f });
	source.Update(0.1f);

	ParticleSystem copy(source);
	ASSERT_EQ(copy.GetEmitters().size(), 1u);
	EXPECT_NE(copy.GetEmitters()[0], source.GetEmitters()[0]);
	EXPECT_EQ(copy.GetEmitters()[0]->Modules[0], source.GetEmitters()[0]->Modules[0]);
	EXPECT_EQ(copy.GetEmitters()[0]->LiveCount, 2u);
	EXPECT_EQ(copy.GetVertexCount(), 0u);
	ExpectNear(copy.GetTransform().GetTranslation(), { 1.0f, 2.0f, 3.0f });

	ParticleSystem target;
	target.GetVertexBuffer().myName = "kept";
	target.GetEmitters().push_back(BurstEmitter(9));
	target = source;
	EXPECT_EQ(target.GetVertexBuffer().myName, "kept");
	ASSERT_EQ(target.GetEmitters().size(), 1u);
	EXPECT_NE(target.GetEmitters()[0], source.GetEmitters()[0]);
	EXPECT_EQ(target.GetEmitters()[0]->Bursts[0].Count, 2);
	const ParticleSystem& self = target;
	target = self;
	EXPECT_EQ(target.GetEmitters().size(), 1u);
}

TEST_F(ParticleSystemTest, RestartAndFinishing)
{
	ParticleSystem empty;
	EXPECT_TRUE(empty.IsFinished());

	ParticleSystem system;
	auto emitter = BurstEmitter(2, 0.3f);
	emitter->Loop = false;
	emitter->Duration = 0.5f;
	system.GetEmitters().push_back(emitter);
	// The particles die in the third step; the duration ends with the fourth.
	for (int i = 0; i < 3; ++i)
		system.Update(0.125f);
	EXPECT_EQ(emitter->LiveCount, 0u);
	EXPECT_FALSE(system.IsFinished());
	system.Update(0.125f);
	EXPECT_TRUE(system.IsFinished());
	system.Restart();
	EXPECT_FALSE(system.IsFinished());
	system.Update(0.125f);
	EXPECT_EQ(emitter->LiveCount, 2u);
}

TEST_F(ParticleSystemTest, UpdateEmitterTransformsPlacesEmittersWithoutSimulating)
{
	ParticleSystem system;
	auto emitter = BurstEmitter(1);
	emitter->LocalPosition = { 0.0f, 5.0f, 0.0f };
	system.GetEmitters().push_back(emitter);
	system.SetTransform(Mat4::CreateTranslation({ 10.0f, 0.0f, 0.0f }));
	system.UpdateEmitterTransforms();
	ExpectNear(emitter->WorldMatrix.GetTranslation(), { 10.0f, 5.0f, 0.0f });
	EXPECT_EQ(emitter->LiveCount, 0u);
	EXPECT_EQ(emitter->PlayTime, 0.0f);
}
