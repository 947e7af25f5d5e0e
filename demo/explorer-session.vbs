' An explorer client session against the stand-in workspace and its sample
' project: unit sets, the folder tree, an object's attributes in two cases, a
' folder created and filled, an enumeration option added and its usage
' queried, an object's datasheets listed and created through the scripted
' dialogs, and one failure as a client sees it.
' A step whose member is not built yet prints "not available in this build";
' the session ends with one summary line and exits 1 if a step failed.
Option Explicit

Const E_NOTIMPL = -2147467263
Dim svc, ws, passed, failed, unavailable
passed = 0 : failed = 0 : unavailable = 0

Set svc = CreateObject("TQCExplorerSvcs.TQCExplorerServices")
Set ws = CreateObject("TQStandIns.Workspace")
WScript.Echo "Explorer session on the sample project " & ws.ProjectFile
WScript.Echo ""

Sub Heading(text)
    WScript.Echo "== " & text
End Sub

' Judges the member call just made (under On Error Resume Next).
Function Ran(member)
    Ran = False
    If Err.Number = 0 Then
        Ran = True
    ElseIf Err.Number = E_NOTIMPL Then
        unavailable = unavailable + 1
        WScript.Echo "   " & member & ": not available in this build"
    Else
        failed = failed + 1
        WScript.Echo "   " & member & " FAILED: " & Err.Number & " " & Err.Description
    End If
    Err.Clear
End Function

Sub StepDone(ok, what)
    If ok Then
        passed = passed + 1
    Else
        failed = failed + 1
        WScript.Echo "   FAILED: " & what
    End If
End Sub

' The service answers are read with regular expressions: Wine's script host
' cannot create the MSXML objects.
Function Matches(text, pattern)
    Dim expression
    Set expression = New RegExp
    expression.Pattern = pattern
    expression.Global = True
    Set Matches = expression.Execute(text)
End Function

' Elements named `name` (one of several names: "Object|Document"), each as
' its whole text.
Function ElementsOf(text, name)
    Set ElementsOf = Matches(text, "<(" & name & ")\b[^>]*?(/>|>[\s\S]*?</\1>)")
End Function

Function Attr(element, name)
    Dim found
    Set found = Matches(element, "^<\w+\b[^>]*?\s" & name & "=""([^""]*)""")
    Attr = ""
    If found.Count > 0 Then Attr = Unescape(found(0).SubMatches(0))
End Function

Function Content(element)
    Dim found
    Set found = Matches(element, ">([^<]*)<")
    Content = ""
    If found.Count > 0 Then Content = Unescape(found(0).SubMatches(0))
End Function

Function Unescape(text)
    Unescape = Replace(Replace(Replace(Replace(text, "&lt;", "<"), "&gt;", ">"), "&quot;", """"), "&amp;", "&")
End Function

Sub ShowUnitSets()
    Dim xml, node
    Heading "Unit sets"
    On Error Resume Next
    xml = svc.GetUnitSets(ws)
    If Not Ran("GetUnitSets") Then Exit Sub
    On Error GoTo 0
    For Each node In ElementsOf(xml, "UnitSet")
        WScript.Echo "   " & Attr(node.Value, "Name")
    Next
    StepDone InStr(xml, "Name=""US""") > 0, "GetUnitSets lists SI and US"
End Sub

' Draws one folder, its contents and, walked with GetSubFolders one level at
' a time, its sub-folders.
Sub DrawFolder(folder, indent)
    Dim oid, contents, item, children, child, description
    oid = CLng(Attr(folder, "OID"))
    WScript.Echo indent & "[" & Attr(folder, "Name") & "]  (" & Attr(folder, "Class") & ", " & oid & ")"
    On Error Resume Next
    contents = svc.GetFolderContents(ws, oid, "<DataRequest><Attribute Name=""Description""/></DataRequest>", "")
    If Ran("GetFolderContents") Then
        On Error GoTo 0
        For Each item In ElementsOf(contents, "Object|Document")
            description = ""
            For Each child In ElementsOf(item.Value, "Attribute")
                description = "  """ & Attr(child.Value, "Value") & """"
            Next
            WScript.Echo indent & "   - " & Attr(item.Value, "Name") & "  " & Attr(item.Value, "Class") & description
            If Attr(item.Value, "IsPipe") = "True" Then DrawPipe oid, CLng(Attr(item.Value, "OID")), indent & "      "
        Next
    End If
    On Error Resume Next
    children = svc.GetSubFolders(ws, oid, 1)
    If Not Ran("GetSubFolders") Then Exit Sub
    On Error GoTo 0
    For Each child In ElementsOf(children, "Folder")
        DrawFolder child.Value, indent & "   "
    Next
End Sub

Sub DrawPipe(folderOid, pipeOid, indent)
    Dim contents, item
    On Error Resume Next
    contents = svc.GetPipeContents(ws, folderOid, "", pipeOid)
    If Not Ran("GetPipeContents") Then Exit Sub
    On Error GoTo 0
    For Each item In ElementsOf(contents, "Object")
        WScript.Echo indent & "~ " & Attr(item.Value, "Name") & "  " & Attr(item.Value, "Class")
    Next
End Sub

Sub ShowFolderTree()
    Dim xml, top
    Heading "Folder tree (GetSubFolders, GetFolderContents, GetPipeContents)"
    On Error Resume Next
    xml = svc.GetSubFolders(ws, 0, 1)
    If Not Ran("GetSubFolders") Then Exit Sub
    On Error GoTo 0
    For Each top In ElementsOf(xml, "Folder")
        DrawFolder top.Value, "   "
    Next
    StepDone InStr(xml, "North Field Gas Plant") > 0, "the folder tree starts at the plant"
End Sub

Sub ShowAttributes()
    Dim xml, attribute, value, line, kind
    Heading "Attributes of P-101A (object 1001) in both cases, US units"
    On Error Resume Next
    xml = svc.GetObjectAttributes(1001, "", True, False, False, False, False, "US", "", ws, "", Array(1, 2), "")
    If Not Ran("GetObjectAttributes") Then Exit Sub
    On Error GoTo 0
    For Each attribute In ElementsOf(xml, "Attribute")
        kind = Attr(attribute.Value, "Type")
        line = "   " & Attr(attribute.Value, "Name") & " = "
        If kind = "Number" Then
            For Each value In ElementsOf(attribute.Value, "Value")
                line = line & Attr(value.Value, "Case") & ": " & Content(value.Value) & " " & Attr(attribute.Value, "Unit") & "   "
            Next
        ElseIf kind = "Vector" Then
            For Each value In ElementsOf(attribute.Value, "Item")
                line = line & Content(value.Value) & " (" & Attr(value.Value, "Class") & ")  "
            Next
        Else
            line = line & Attr(attribute.Value, "Value")
        End If
        WScript.Echo line
    Next
    StepDone InStr(xml, "CaseId=""2""") > 0, "values for the second case"
End Sub

Sub CreateAndFillFolder()
    Dim oid
    Heading "A folder created and filled"
    On Error Resume Next
    oid = svc.CreateFolder("AreaFolder", "Area 300 - Export", 100, ws)
    If Not Ran("CreateFolder") Then Exit Sub
    WScript.Echo "   CreateFolder gave the new folder the identifier " & oid
    svc.AddFolderContent ws, oid, Array(1005, 1002)
    If Ran("AddFolderContent") Then
        WScript.Echo "   filed P-101B and V-100 in it: " & ws.QueryProject("//Folder[@OID='" & oid & "']")
        StepDone InStr(ws.QueryProject("//Folder[@OID='" & oid & "']"), "1005") > 0, "the new folder holds 1005"
    End If
    On Error GoTo 0
End Sub

Sub EnumerationOption()
    Dim xml, node
    Heading "An enumeration option added and its usage queried"
    On Error Resume Next
    xml = svc.AddOpenEnumerationOption(ws, "Material", "Titanium")
    If Ran("AddOpenEnumerationOption") Then
        WScript.Echo "   Material now offers:"
        For Each node In ElementsOf(xml, "Option")
            WScript.Echo "      " & Content(node.Value)
        Next
        StepDone InStr(xml, "Titanium") > 0, "Titanium was added"
    End If
    xml = svc.QueryEnumerationOptionUsage(ws, "Material", "Carbon steel")
    If Ran("QueryEnumerationOptionUsage") Then
        WScript.Echo "   ""Carbon steel"" is used by " & Attr(xml, "Count") & " objects:"
        For Each node In ElementsOf(xml, "Object")
            WScript.Echo "      " & Attr(node.Value, "Name") & " (" & Attr(node.Value, "Attribute") & ")"
        Next
        StepDone InStr(xml, "Count=""2""") > 0, "two objects use Carbon steel"
    End If
    On Error GoTo 0
End Sub

Sub Datasheets()
    Dim xml, node, ids, statuses
    Heading "Datasheets of P-101A"
    On Error Resume Next
    xml = svc.ListObjectDatasheets(ws, 1001)
    If Ran("ListObjectDatasheets") Then
        For Each node In ElementsOf(xml, "Datasheet")
            If Attr(node.Value, "Status") = "0" Then
                WScript.Echo "   (template) " & Attr(node.Value, "Title")
            Else
                WScript.Echo "   " & Attr(node.Value, "Name") & "  " & Attr(node.Value, "Title") & ", revision " & Attr(node.Value, "Revision")
            End If
        Next
        StepDone InStr(xml, "DocumentId=""55""") > 0, "the listing holds document 55"
    End If
    On Error GoTo 0
    WScript.Echo ""
    WScript.Echo "   creating a datasheet for P-101B through the scripted datasheet and case dialogs"
    DialogClient "CreateDatasheetsByObject", "object 1005", "Datasheets=0; AsBuilt=yes; Case=Normal operation"
    WScript.Echo ""
    WScript.Echo "   obtaining the pump datasheets by type: the existing one and a new one"
    DialogClient "DatasheetCreateByType", "bytype", "ByType=0; Datasheets=0,1; Case=Design"
End Sub

' The interactive datasheet members answer through SAFEARRAY(long)
' out-parameters, which no script host receives, so the C++ client beside
' the stand-in library runs them, with a workspace of its own on this
' session's project (handed over as a file, so its new documents get
' identifiers no object of the session has), and writes what happened to a
' file that is shown here. Its exit code: 0 done, 2 the member is not
' available in this build, 1 failed.
Sub DialogClient(member, arguments, plan)
    Dim shell, files, folder, client, project, report, rc, text, line
    Set shell = CreateObject("WScript.Shell")
    Set files = CreateObject("Scripting.FileSystemObject")
    folder = Left(ws.ProjectFile, InStrRev(ws.ProjectFile, "\"))
    client = folder & "TQDatasheetClient.exe"
    project = files.BuildPath(files.GetSpecialFolder(2), "tq-demo-project.xml")
    files.CreateTextFile(project, True, True).Write ws.ProjectXml
    report = files.BuildPath(files.GetSpecialFolder(2), "tq-demo-" & Replace(arguments, " ", "-") & ".txt")
    WScript.Echo "   dialog plan: " & plan
    rc = shell.Run("""" & client & """ --project """ & project & """ " & arguments & " """ & plan & """ """ & report & """", 0, True)
    files.DeleteFile project
    text = ""
    If files.FileExists(report) Then
        text = files.OpenTextFile(report).ReadAll
        files.DeleteFile report
    End If
    For Each line In Split(Replace(text, vbCrLf, vbLf), vbLf)
        If line <> "" Then WScript.Echo "   " & line
    Next
    If rc = 2 Then
        unavailable = unavailable + 1
        If InStr(text, "not available in this build") = 0 Then WScript.Echo "   " & member & ": not available in this build"
    Else
        StepDone rc = 0 And InStr(text, "Mode=120") > 0, member & " through the scripted dialogs (client exit code " & rc & ")"
    End If
End Sub

Sub FailureAsAClientSeesIt()
    Dim xml, line
    Heading "A failure as a client sees it: GetUnitSets with an object that is not a workspace"
    On Error Resume Next
    xml = svc.GetUnitSets(svc)
    WScript.Echo "   Err.Number = " & Err.Number & " (0x" & Hex(Err.Number) & ")"
    WScript.Echo "   Err.Source = " & Err.Source
    For Each line In Split(Err.Description, vbCrLf)
        WScript.Echo "   " & line
    Next
    StepDone Err.Number = &H80004002 And Err.Source = "TQCExplorerServices::GetUnitSets", "E_NOINTERFACE from GetUnitSets"
    Err.Clear
    On Error GoTo 0
End Sub

Sub RequestLog()
    Heading "What the library sent (the workspace's request log)"
    WScript.Echo ws.RequestLog
End Sub

ShowUnitSets
ShowFolderTree
ShowAttributes
CreateAndFillFolder
EnumerationOption
Datasheets
FailureAsAClientSeesIt
RequestLog

WScript.Echo "SESSION " & passed & " steps passed, " & failed & " failed, " & unavailable & " not available in this build"
If failed > 0 Then WScript.Quit 1
WScript.Echo "SESSION END"
