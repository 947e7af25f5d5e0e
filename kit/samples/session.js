// session.js: a JScript client of TQCExplorerSvcs.dll.
//
// Creates the service object and the stand-in workspace by ProgID, calls a
// few members by name, and shows one failure the way JScript sees it
// (e.number, e.description; JScript gives no source). It prints the pointer
// width of its script host first: a 32-bit host uses the x86 registrations,
// a 64-bit host the x64 ones. Register the library and the stand-ins first
// (see README.md), then, from this folder:
//
//   cscript //nologo session.js
//
// cscript ends with exit code 0 when a script dies of an error, so the last
// line "SAMPLE END" is what says that everything went as expected; otherwise
// the script ends with exit code 1.

// The stand-in data service's "not found" code.
var TQSI_E_NOTFOUND = 0x80040204;

var problems = 0;

function echo(text) { WScript.Echo(text); }

// Notes an answer that is not what the sample project gives.
function expect(condition, what) {
    if (!condition) {
        problems++;
        echo("UNEXPECTED: " + what);
    }
}

// e.number is signed; ">>> 0" gives the HRESULT as an unsigned number.
function hex(number) { return "0x" + (number >>> 0).toString(16).toUpperCase(); }

// Runs one member call; prints its error and counts a problem if it fails.
// Returns the answer, or null after a failure.
function call(member, body) {
    try {
        return body();
    } catch (e) {
        problems++;
        echo(member + " failed: " + e.number + " (" + hex(e.number) + ")");
        echo(e.description);
        return null;
    }
}

// The members answer XML text. The usual way to read it is an XML document
// object, Msxml2.DOMDocument.6.0 (MSXML 6, part of Windows); where it cannot
// be created, the answers are small and regular enough (elements with
// attributes in double quotes) for a regular expression. Under Wine 8
// JScript creates it; VBScript's CreateObject does not (see session.vbs).
var dom = null;

// The values of one attribute of every such element, in document order.
function attributeValues(xml, element, attribute) {
    var values = [], match, i;
    if (dom && dom.loadXML(xml)) {
        var nodes = dom.selectNodes("//" + element + "[@" + attribute + "]");
        for (i = 0; i < nodes.length; i++) values.push(nodes.item(i).getAttribute(attribute));
        return values.join(", ");
    }
    var expression = new RegExp("<" + element + "\\b[^>]*?\\s" + attribute + "=\"([^\"]*)\"", "g");
    while ((match = expression.exec(xml)) !== null) values.push(match[1]);
    return values.join(", ");
}

// The width of this script host, from its process environment.
var architecture = new ActiveXObject("WScript.Shell").Environment("Process")("PROCESSOR_ARCHITECTURE");
echo("pointer width: " + (architecture === "x86" ? "32" : "64") + " bits (PROCESSOR_ARCHITECTURE " + architecture + ")");

try {
    dom = new ActiveXObject("Msxml2.DOMDocument.6.0");
    dom.setProperty("SelectionLanguage", "XPath");
} catch (e) {
    dom = null;
}
echo("reading XML with " + (dom ? "Msxml2.DOMDocument.6.0" : "regular expressions"));

// Creating the objects: a failure here means a library is not registered.
var svc = call("new ActiveXObject(\"TQCExplorerSvcs.TQCExplorerServices\")", function () {
    return new ActiveXObject("TQCExplorerSvcs.TQCExplorerServices");
});
var ws = call("new ActiveXObject(\"TQStandIns.Workspace\")", function () {
    return new ActiveXObject("TQStandIns.Workspace");
});
if (svc === null || ws === null) WScript.Quit(1);
echo("Stand-in workspace on " + ws.ProjectFile);

var xml;

echo("");
echo("GetUnitSets");
xml = call("GetUnitSets", function () { return svc.GetUnitSets(ws); });
if (xml !== null) {
    echo("   " + xml);
    echo("   unit sets: " + attributeValues(xml, "UnitSet", "Name"));
    expect(attributeValues(xml, "UnitSet", "Name") === "SI, US", "the unit sets are SI and US");
}

echo("");
echo("GetSubFolders of folder 0 (the top of the tree), every level");
xml = call("GetSubFolders", function () { return svc.GetSubFolders(ws, 0, 0); });
if (xml !== null) {
    echo("   " + xml);
    echo("   folders: " + attributeValues(xml, "Folder", "Name"));
    expect(xml.indexOf('Name="Train A"') >= 0, "the tree reaches folder Train A");
}

echo("");
echo("GetFolderContents of folder 121");
xml = call("GetFolderContents", function () { return svc.GetFolderContents(ws, 121, "", ""); });
if (xml !== null) {
    echo("   " + xml);
    echo("   objects: " + attributeValues(xml, "Object", "Name"));
    expect(xml.indexOf('Name="K-201"') >= 0, "folder 121 holds K-201");
}

// A JScript array is an object, not a SAFEARRAY: passed for a
// SAFEARRAY(VARIANT) parameter it fails with DISP_E_TYPEMISMATCH
// (0x80020005). The Items() of a Scripting.Dictionary is a SAFEARRAY of
// VARIANTs, so this builds one from a list of values.
function variantArray(values) {
    var dictionary = new ActiveXObject("Scripting.Dictionary");
    for (var i = 0; i < values.length; i++) dictionary.Add(i, values[i]);
    return dictionary.Items();
}

echo("");
echo("GetObjectAttributes of object 1002 in the cases 2 and 1, unit set SI");
xml = call("GetObjectAttributes", function () {
    return svc.GetObjectAttributes(1002, "", true, false, false, false, false, "SI", "", ws, "", variantArray([2, 1]), "");
});
if (xml !== null) {
    echo("   " + xml);
    echo("   attributes: " + attributeValues(xml, "Attribute", "Name"));
    expect(xml.indexOf('Name="V-100"') >= 0, "the attributes of V-100");
    expect(xml.indexOf('CaseId="2"') >= 0 && xml.indexOf('CaseId="2"') < xml.indexOf('CaseId="1"'), "case 2 comes first");
}

// A failure as a client sees it: the data service knows no folder 999.
// e.description holds one TQError element per line, outermost first.
echo("");
echo("A failure: GetSubFolders of folder 999, which does not exist");
var failure = null;
try {
    svc.GetSubFolders(ws, 999, 1);
} catch (e) {
    failure = e;
}
if (failure === null) {
    expect(false, "GetSubFolders of folder 999 fails");
} else {
    echo("   e.number      = " + failure.number + " (" + hex(failure.number) + ")");
    echo("   e.source      = " + failure.source + " (JScript gives no source)");
    echo("   e.description =");
    var lines = String(failure.description).split("\r\n");
    for (var i = 0; i < lines.length; i++) echo("      " + lines[i]);
    expect((failure.number >>> 0) === TQSI_E_NOTFOUND, "e.number is 0x80040204");
    expect(String(failure.description).indexOf("There is no folder 999") >= 0, "e.description gives the service's reason");
}

echo("");
echo("What the library sent (the stand-in workspace's request log):");
echo(ws.RequestLog);

if (problems > 0) {
    echo(problems + " unexpected results");
    WScript.Quit(1);
}
echo("SAMPLE END");
