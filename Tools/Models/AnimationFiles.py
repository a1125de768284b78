"""The characters' animation sets and state machines, written as the JSON
files the engine reads (no Blender needed).

Animation sets ("SE_<mesh without SK>.json" in the folder "Animations") name
each animation, its clip asset, whether it loops and its layers. State
machines ("SE_<name>_StateMachine.json") declare every parameter the game
sets and move between states by them.

How the machines are laid out, given how the engine runs them:
- A state whose clip plays once is left only after the clip has finished;
  a looping state may be left on any update.
- Each state lists its transitions in priority order and ends with one that
  always holds (back to itself or to a resting state), so the first matching
  line decides; the file's any-state list is not used, since it would only be
  read after such a line.
- A trigger is used up whenever its condition is read as set, even when a
  later condition of the same transition fails. Triggers that only matter in
  one state (a second "onLedge" fired while the ledge climb plays, a
  "Respawn" outside the death pose) are therefore read in the other states
  by a line that can never be taken (it also asks for the ground and the air
  at once), so they do not linger and fire later.
"""
import json

import LivingArmor
import Player


def _bool(name, value=True):
    return {"VariableType": "Bool", "VariableName": name, "Condition": "True" if value else "False"}


def _trigger(name):
    return {"VariableType": "Trigger", "VariableName": name, "Condition": "True"}


def _to(destination, blend, *conditions):
    transition = {"Destination": destination, "BlendTime": blend}
    if conditions:
        transition["Conditions"] = list(conditions)
    return transition


def _drop(trigger):
    """Reads a trigger (using it up) in a line that is never taken."""
    return _to("Idle", 0.0, _trigger(trigger), _bool("IsGrounded"), _bool("isAirborne"))


# ---------------------------------------------------------------- player

PLAYER_BOOLS = ["IsGrounded", "isAirborne", "isRising", "IsFalling", "IsRunning", "isOnWall", "IsDashing",
                "ChannelAbility"]
PLAYER_TRIGGERS = ["Jump", "HardLanding", "onLedge", "StartDash", "Respawn", "TakeDamage", "Death", "WallBonk",
                   "CastAbility", "CancelAbility", "StartScriptedEvent"]

# Animation name -> (clip of the set, layers over bone sub-trees).
PLAYER_ANIMATIONS = {name: (name, []) for name in Player.CLIPS}
PLAYER_ANIMATIONS["DoubleJump"] = ("Jump", [])
# Running legs under a channelling upper body.
PLAYER_ANIMATIONS["RunChannel"] = ("Run", [{"Channel": "Player_Spine1"}])


def _player_interrupts():
    return [
        _to("Death", 0.1, _trigger("Death")),
        _to("Hit", 0.05, _trigger("TakeDamage")),
        _to("PickUp", 0.2, _trigger("StartScriptedEvent")),
        _to("Bonk", 0.05, _trigger("WallBonk")),
        _to("HardLand", 0.05, _trigger("HardLanding")),
        _to("Cast", 0.05, _trigger("CastAbility")),
        _drop("Respawn"),
    ]


def _player_on_ground():
    """Leaving the ground, or which of the ground states to be in."""
    return [
        _drop("onLedge"),
        _to("Jump", 0.08, _trigger("Jump")),
        _to("Dash", 0.08, _bool("IsDashing"), _trigger("StartDash")),
        _to("WallSlide", 0.15, _bool("isOnWall")),
        _to("Fall", 0.2, _bool("IsGrounded", False), _bool("IsFalling")),
        _to("RunChannel", 0.2, _bool("ChannelAbility"), _bool("IsRunning")),
        _to("Channel", 0.2, _bool("ChannelAbility")),
        _to("Run", 0.15, _bool("IsRunning")),
        _to("Idle", 0.2),
    ]


def _player_in_air(own_state, jump_state):
    return [
        _drop("onLedge"),
        _to(jump_state, 0.05, _trigger("Jump")),
        _to("Dash", 0.08, _bool("IsDashing"), _trigger("StartDash")),
        _to("WallSlide", 0.15, _bool("isOnWall")),
        _to("Land", 0.05, _bool("IsGrounded")),
        _to("Fall", 0.25, _bool("IsFalling")),
        _to(own_state, 0.0),
    ]


def player_state_machine():
    ground = _player_interrupts() + _player_on_ground()
    states = [
        ("Idle", ground),
        ("Run", ground),
        ("Channel", ground),
        ("RunChannel", ground),
        ("Jump", _player_interrupts() + _player_in_air("Jump", "DoubleJump")),
        ("DoubleJump", _player_interrupts() + _player_in_air("DoubleJump", "Jump")),
        ("Fall", _player_interrupts() + _player_in_air("Fall", "Jump")),
        ("Land", ground),
        ("HardLand", ground),
        ("Dash", _player_interrupts() + [
            _drop("onLedge"),
            _to("Jump", 0.08, _trigger("Jump")),
            _to("Run", 0.15, _bool("IsDashing", False), _bool("IsGrounded"), _bool("IsRunning")),
            _to("Idle", 0.2, _bool("IsDashing", False), _bool("IsGrounded")),
            _to("Fall", 0.2, _bool("IsDashing", False)),
            _to("Dash", 0.0),
        ]),
        ("WallSlide", _player_interrupts() + [
            _to("LedgeGrab", 0.05, _trigger("onLedge")),
            _to("Jump", 0.05, _trigger("Jump")),
            _to("Land", 0.05, _bool("IsGrounded")),
            _to("Fall", 0.2, _bool("isOnWall", False)),
            _to("WallSlide", 0.0),
        ]),
        # The climb covers the lift over the ledge; the second "onLedge" and
        # the jump that lifts the player were fired while it played.
        ("LedgeGrab", _player_interrupts() + [
            _drop("onLedge"),
            _drop("Jump"),
            _to("Land", 0.1, _bool("IsGrounded")),
            _to("Fall", 0.2),
        ]),
        ("Cast", ground),
        ("Hit", ground),
        ("Bonk", ground),
        # Whatever was fired at the dead player is dropped, so it does not
        # play out after the respawn.
        ("Death", [_drop(name) for name in PLAYER_TRIGGERS if name != "Respawn"] + [
            _to("Idle", 0.3, _trigger("Respawn")),
            _to("Death", 0.0),
        ]),
        ("PickUp", ground),
    ]
    return _machine(PLAYER_BOOLS, PLAYER_TRIGGERS, states, "Idle")


# ---------------------------------------------------------------- knight

KNIGHT_BOOLS = ["IsPatroling", "IsSuspicious", "IsChasing", "IsAlert", "IsHit", "IsInMeleeRange", "IsFalling",
                "IshitbyFireball"]

KNIGHT_ANIMATIONS = {name: (name, []) for name in LivingArmor.CLIPS}


def knight_state_machine():
    # The enemy tree sets its flags together; the first that holds picks the
    # state ("IsHit" marks the pause after a blow, spent standing).
    priority = [
        _to("Fall", 0.2, _bool("IsFalling")),
        _to("Hit", 0.1, _bool("IshitbyFireball")),
        _to("Attack", 0.1, _bool("IsInMeleeRange")),
        _to("Chase", 0.2, _bool("IsChasing")),
        _to("Search", 0.3, _bool("IsSuspicious")),
        _to("Alert", 0.15, _bool("IsAlert")),
        _to("Patrol", 0.3, _bool("IsPatroling")),
        _to("Idle", 0.3),
    ]
    states = [(name, priority) for name in ("Idle", "Patrol", "Alert", "Chase", "Attack", "Search", "Hit", "Fall")]
    return _machine(KNIGHT_BOOLS, [], states, "Idle")


# ---------------------------------------------------------------- files

def _machine(bools, triggers, states, entry):
    parameters = {name: {"type": "bool"} for name in bools}
    parameters.update({name: {"type": "trigger"} for name in triggers})
    return {
        "parameters": parameters,
        "nodes": [{"name": name, "animation": name, "transitions": transitions} for name, transitions in states],
        "entryPoint": {"transitions": [{"Destination": entry}]},
    }


def animation_set(character, animations, clips):
    document = {"Interpolated": True}
    for name, (clip, layers) in animations.items():
        entry = {"Animation": f"A_{character}_{clip}", "Loop": clips[clip][1]}
        if layers:
            entry["Layers"] = layers
        document[name] = entry
    return document


def text(document):
    return json.dumps(document, indent="\t") + "\n"


CHARACTERS = [Player, LivingArmor]


def problems():
    """Transitions to states that do not exist or on parameters the machine
    does not declare as that kind; states whose animation the set lacks;
    animations whose clip the character does not have."""
    found = []
    for machine_name, machine, animations, clips in (
            ("SE_Player_StateMachine", player_state_machine(), PLAYER_ANIMATIONS, Player.CLIPS),
            ("SE_LivingArmor_StateMachine", knight_state_machine(), KNIGHT_ANIMATIONS, LivingArmor.CLIPS)):
        kinds = {name: entry["type"] for name, entry in machine["parameters"].items()}
        states = [node["name"] for node in machine["nodes"]]
        for animation, (clip, layers) in animations.items():
            for name in [clip] + [c for layer in layers for c in layer]:
                if name not in clips and name not in animations:
                    found.append(f"animation \"{animation}\" plays \"{name}\", which is no clip")
        for node in machine["nodes"] + [{"name": "entry point", "animation": None, **machine["entryPoint"]}]:
            if node["animation"] is not None and node["animation"] not in animations:
                found.append(f"{machine_name}: state \"{node['name']}\" plays \"{node['animation']}\", which its animation set lacks")
            for transition in node["transitions"]:
                if transition["Destination"] not in states:
                    found.append(f"{machine_name}: state \"{node['name']}\" goes to \"{transition['Destination']}\", which is no state")
                for condition in transition.get("Conditions", []):
                    name, kind = condition["VariableName"], condition["VariableType"].lower()
                    if kinds.get(name) != kind:
                        found.append(f"{machine_name}: state \"{node['name']}\" reads the {kind} \"{name}\", which is not declared as one")
    return found


def outputs():
    """(path under Assets, file text) of every file this module writes."""
    return [
        ("Animations/SE_Player.json", text(animation_set("Player", PLAYER_ANIMATIONS, Player.CLIPS))),
        ("Animations/SE_LivingArmor.json", text(animation_set("LivingArmor", KNIGHT_ANIMATIONS, LivingArmor.CLIPS))),
        ("Animations/SE_Player_StateMachine.json", text(player_state_machine())),
        ("Animations/SE_LivingArmor_StateMachine.json", text(knight_state_machine())),
    ]
