"""The screen tool refuses bad canvas and script sources with one line
naming the source and the problem, and writes graph documents as strict
BSON."""
import copy
import pathlib
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "Tools" / "ScreenMaker"))
import MakeScreens as M  # noqa: E402

CATALOGUE = M.load_json(M.HERE / "Nodes.json")
NAMES = {"texture": {"T_Default_C"}, "material": {"M_DefaultSprite"}, "canvas": {"Menu_Canvas"},
         "script": {"VS_Go", M.HOVER_SCRIPT}, "level": {"L_One_Level"}, "video": set()}
SCRIPT = {"Nodes": [{"Id": 1, "Type": "SGNode_EventUIButtonPress"},
                    {"Id": 2, "Type": "SGNode_LayerSetGameLevel", "Values": {"Level Name": "L_One_Level"}},
                    {"Id": 3, "Type": "SGNode_LayerSetCanvasUpdateBlock", "Values": {"Blocking": True}}],
          "Links": [["1.Output", "2.Input"], ["2.Output", "3.Input"], ["2.Layer", "3.Layer"]]}
CANVAS = {"Elements": [{"Name": "Go", "Sprite": {"At": [0.5, 0.5], "Size": [0.2, 0.1]}, "Button": True, "Scripts": ["VS_Go"]}]}


def script(**changes):
    data = copy.deepcopy(SCRIPT)
    data.update(changes)
    return data


class ScreenMakerTests(unittest.TestCase):
    def test_bad_scripts_are_refused_with_the_file_and_the_problem(self):
        nodes = SCRIPT["Nodes"]
        cases = [
            ("unknown node", script(Nodes=nodes + [{"Id": 4, "Type": "SGNode_Teleport"}]), "\"SGNode_Teleport\" is no node class"),
            ("twice the id", script(Nodes=nodes + [{"Id": 2, "Type": "SGNode_LayerClearLayers"}]), "a second node with id 2"),
            ("two events", script(Nodes=nodes + [{"Id": 4, "Type": "SGNode_EventUIButtonPress"}]), "one event node per entry point"),
            ("wrong value", script(Nodes=[nodes[0], {"Id": 2, "Type": "SGNode_LayerSetGameLevel", "Values": {"Level Name": 3}}]), "3 is not a String value"),
            ("no such input", script(Nodes=[nodes[0], {"Id": 2, "Type": "SGNode_LayerSetGameLevel", "Values": {"Level": "L_One_Level"}}]), "has no data input \"Level\""),
            ("missing level", script(Nodes=[nodes[0], {"Id": 2, "Type": "SGNode_LayerSetGameLevel", "Values": {"Level Name": "L_Two_Level"}}]),
             "names the level \"L_Two_Level\", which is not in the asset folder"),
            ("backwards", script(Links=[["2.Input", "1.Output"]]), "links run from an output to an input"),
            ("exec to data", script(Links=[["1.Output", "3.Layer"]]), "a Exec output cannot feed a Layer input"),
            ("no such pin", script(Links=[["1.Pressed", "2.Input"]]), "has no pin \"Pressed\""),
            ("two chains", script(Links=[["1.Output", "2.Input"], ["1.Output", "3.Input"]]), "an execution output drives one chain"),
            ("value and link", script(Nodes=nodes[:2] + [{"Id": 3, "Type": "SGNode_LayerSetCanvasUpdateBlock", "Values": {"Layer": True}}]), "is not a Layer value"),
            ("no event", script(Nodes=nodes[1:], Links=[]), "no event node"),
        ]
        for what, data, problem in cases:
            with self.subTest(what):
                with self.assertRaises(M.SourceError) as caught:
                    M.build_script("Scripts/VS_Go.json", data, CATALOGUE, NAMES)
                message = str(caught.exception)
                self.assertTrue(message.startswith("Scripts/VS_Go.json: "), message)
                self.assertIn(problem, message)

    def test_bad_canvases_are_refused_with_the_file_and_the_problem(self):
        element = CANVAS["Elements"][0]
        cases = [
            ("no elements", {"Elements": []}, "needs a list of \"Elements\""),
            ("button without sprite", {"Elements": [{"Name": "Go", "Button": True}]}, "a button needs a \"Sprite\""),
            ("missing script", {"Elements": [dict(element, Scripts=["VS_Stop"])]}, "runs the script \"VS_Stop\", which is not in the asset folder"),
            ("missing texture", {"Elements": [dict(element, Sprite={"At": [0, 0], "Size": [1, 1], "Texture": "T_Gone"})]}, "names the texture \"T_Gone\""),
            ("twice named", {"Elements": [element, element]}, "is named twice"),
            ("empty element", {"Elements": [{"Name": "Nothing"}]}, "has nothing to show or run"),
            ("order out of range", {"Elements": [dict(element, Sprite={"At": [0, 0], "Size": [1, 1], "Order": 1001})]}, "\"Order\" is not a whole number"),
            ("button neither", {"Elements": [dict(element, Button={"Hover": [1, 1, 1, 1]})]}, "\"Button\" is neither true nor"),
            ("short hover tint", {"Elements": [dict(element, Button={"HoverTint": [1, 1, 1]})]}, "\"HoverTint\" is not a list of 4 numbers"),
            ("bad anchor", {"Elements": [dict(element, Text={"Text": "Go", "Anchor": "middle"})]}, "\"Anchor\" is not a list of 2 numbers"),
        ]
        for what, data, problem in cases:
            with self.subTest(what):
                with self.assertRaises(M.SourceError) as caught:
                    M.build_canvas("Canvases/Menu_Canvas.json", data, NAMES)
                self.assertTrue(str(caught.exception).startswith("Canvases/Menu_Canvas.json: "))
                self.assertIn(problem, str(caught.exception))

    def test_graph_documents_are_strict_bson_with_encoded_values(self):
        document = M.build_script("Scripts/VS_Go.json", SCRIPT, CATALOGUE, NAMES)
        data = M.bson_document(document)
        self.assertEqual(M.bson_read(data), document)
        level = document["nodes"][1]["pins"][0]
        self.assertEqual(bytes(level["value"]), b"L_One_Level")
        self.assertEqual(document["nodes"][2]["pins"][0]["value"], [1])
        self.assertEqual(document["edges"][2], {"fromPin": "Layer", "fromNode": 2, "toPin": "Layer", "toNode": 3})

    def test_a_button_takes_its_hit_box_from_its_sprite(self):
        canvas = M.build_canvas("Canvases/Menu_Canvas.json", CANVAS, NAMES)
        button = canvas["Elements"][0]["Components"][1]
        self.assertEqual(button["Type"], "Button")
        self.assertEqual(button["Hitbox"], {"Min": {"x": 0.4, "y": 0.45}, "Max": {"x": 0.6, "y": 0.55}})

    def test_later_and_higher_ordered_sprites_draw_on_top_and_texts_sit_in_pixels(self):
        # The engine draws smaller z orders on top and texts in pixels from
        # the top left of a 1920 x 1080 window.
        data = {"Elements": [{"Name": "Back", "Sprite": {"At": [0.5, 0.5], "Size": [1, 1]}},
                             {"Name": "Front", "Sprite": {"At": [0.5, 0.5], "Size": [0.2, 0.1]}, "Text": {"Text": "Go", "At": [0.25, 0.75]}},
                             {"Name": "Under", "Sprite": {"At": [0.5, 0.5], "Size": [0.3, 0.1], "Order": 0}}]}
        elements = M.build_canvas("Canvases/Menu_Canvas.json", data, NAMES)["Elements"]
        back, front, under = (e["Components"][0]["ZOrder"] for e in elements)
        self.assertLess(front, back)
        self.assertEqual(under, back)
        text = elements[1]["Components"][1]
        self.assertEqual(text["Position"], {"x": 480.0, "y": 270.0})
        self.assertEqual(text["Anchor"], {"x": 0.5, "y": 0.5}, "centred on its point by default")

    def test_a_hover_tint_gives_the_button_a_hovered_sprite_and_the_hover_script(self):
        data = {"Elements": [dict(CANVAS["Elements"][0], Button={"HoverTint": [1, 0.8, 0.4, 1]}, Text={"Text": "Go"})]}
        components = M.build_canvas("Canvases/Menu_Canvas.json", data, NAMES)["Elements"][0]["Components"]
        multi, button, text, scripts = components
        self.assertEqual(multi["Type"], "MultiSprite")
        self.assertEqual(multi["ActiveIndex"], 0)
        plain, hovered = multi["Sprites"]
        self.assertEqual(plain["Material"]["Settings"]["Tint"], [1.0, 1.0, 1.0, 1.0])
        self.assertEqual(hovered["Material"]["Settings"]["Tint"], [1.0, 0.8, 0.4, 1.0])
        self.assertEqual({k: v for k, v in hovered.items() if k != "Material"}, {k: v for k, v in plain.items() if k != "Material"})
        self.assertEqual(button["Hitbox"], {"Min": {"x": 0.4, "y": 0.45}, "Max": {"x": 0.6, "y": 0.55}})
        self.assertEqual(text["Position"], {"x": 960.0, "y": 540.0}, "a label sits on its sprite's centre")
        self.assertEqual(scripts["ScriptAssets"], ["VS_Go", M.HOVER_SCRIPT])


if __name__ == "__main__":
    unittest.main()
