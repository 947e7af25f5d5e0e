' End-to-end client: every member a script can call, by name, against the
' stand-in workspace and its sample project, checking each result and the
' request the member sent (read back from the workspace's request log).
' Every failure is a FAIL line. The harness needs "END OK" and no FAIL line.
Option Explicit

Const E_NOINTERFACE = -2147467262
Const TQSI_E_NOTFOUND = -2147220988
Const TQSI_E_BADPLAN = -2147220976

Dim svc, ws, failures, checked
failures = 0 : checked = 0
Set svc = CreateObject("TQCExplorerSvcs.TQCExplorerServices")
Set ws = CreateObject("TQStandIns.Workspace")

Sub Check(what, condition, detail)
    If condition Then
        checked = checked + 1
    Else
        failures = failures + 1
        WScript.Echo "FAIL " & what & ": " & detail
    End If
End Sub

Sub CheckEqual(what, expected, actual)
    Check what, expected = actual, "expected [" & expected & "] got [" & actual & "]"
End Sub

Sub CheckHas(what, text, part)
    Check what, InStr(text, part) > 0, "[" & part & "] not in [" & text & "]"
End Sub

' Looks at the error of the member call just made (under On Error Resume
' Next): True when it succeeded, a FAIL otherwise.
Function Ran(member)
    Ran = False
    If Err.Number = 0 Then
        Ran = True
    Else
        failures = failures + 1
        WScript.Echo "FAIL " & member & ": Err.Number " & Err.Number & " " & Err.Description
    End If
    Err.Clear
End Function

Function LastRequest()
    LastRequest = ws.RequestText(ws.RequestCount - 1)
End Function

Function LastCall()
    LastCall = ws.RequestServer(ws.RequestCount - 1) & " " & ws.RequestMethod(ws.RequestCount - 1)
End Function

Function Q(text)
    Q = Replace(text, "'", """")
End Function

Sub UnitSets()
    Dim r
    On Error Resume Next
    r = svc.GetUnitSets(ws)
    If Not Ran("GetUnitSets") Then Exit Sub
    On Error GoTo 0
    CheckEqual "GetUnitSets answer", Q("<UnitSets><UnitSet Name='SI'/><UnitSet Name='US'/></UnitSets>"), r
    CheckEqual "GetUnitSets call", "TQDBExplorerSvcs.Main GetUnitSets", LastCall()
    CheckEqual "GetUnitSets request", "", LastRequest()
End Sub

Sub UnitOptions()
    Dim r
    On Error Resume Next
    r = svc.GetUnitOptions(ws, 1001, "Design", "DesignPressure", "US")
    If Not Ran("GetUnitOptions") Then Exit Sub
    On Error GoTo 0
    CheckHas "GetUnitOptions answer", r, Q("<Option Name='psi' Value='232.061'/>")
    CheckEqual "GetUnitOptions request", Q("<UnitOptions OID='1001' Case='Design' AttrName='DesignPressure' SetName='US' />"), LastRequest()
End Sub

Sub AttributeToUnits()
    Dim r
    On Error Resume Next
    r = svc.SetAttributeToUnits(ws, 1001, "Design", "DesignPressure", "SI", "kPa")
    If Not Ran("SetAttributeToUnits") Then Exit Sub
    On Error GoTo 0
    CheckEqual "SetAttributeToUnits answer", "1600", r
    CheckEqual "SetAttributeToUnits call", "TQDBExplorerSvcs.Main SetAttribUnits", LastCall()
    CheckEqual "SetAttributeToUnits request", Q("<SetAttributeUnits OID='1001' Case='Design' AttrName='DesignPressure' SetName='SI' Option='kPa' />"), LastRequest()
End Sub

Sub ObjectProperties()
    Dim r
    On Error Resume Next
    r = svc.GetObjectProperties(ws, 1002)
    If Not Ran("GetObjectProperties") Then Exit Sub
    On Error GoTo 0
    CheckHas "GetObjectProperties answer", r, Q("<Object OID='1002' Class='Vessel' Name='V-100'")
    CheckEqual "GetObjectProperties request", Q("<GetObjectProperties OID='1002' MultipleOIDs=''  />"), LastRequest()
End Sub

Sub NoOpProperties()
    Dim before
    before = ws.RequestCount
    On Error Resume Next
    svc.SetObjectProperties Nothing, 1, "<Properties/>"
    If Ran("SetObjectProperties") Then CheckEqual "SetObjectProperties sends nothing", before, ws.RequestCount
    svc.SetAttributeProperties ws, 1, "Tag", "<Properties/>"
    If Ran("SetAttributeProperties") Then CheckEqual "SetAttributeProperties sends nothing", before, ws.RequestCount
End Sub

Sub ObjectAttributesAllCases()
    Dim r
    On Error Resume Next
    r = svc.GetObjectAttributes(1001, "", True, False, False, False, False, "US", "", ws, "", Array(), "")
    If Not Ran("GetObjectAttributes") Then Exit Sub
    On Error GoTo 0
    CheckHas "GetObjectAttributes answer in US units", r, Q("<Value Case='Design' CaseId='1'>232.061</Value>")
    CheckHas "GetObjectAttributes vector", r, Q("<Item Index='1' Class='DischargeNozzle'>N2</Item>")
    CheckEqual "GetObjectAttributes request", Q("<Attributes AllCases='1' OID='1001' MultipleOIDs='' AllAttributes='true' " & _
        "IncludeAssociations='false' IncludeSystem='false' IncludeDeprecated='false' ForceAttributeView='false' " & _
        "UnitSet='US' ClassView='' CaseName='' SpecificAttributes=''/>"), LastRequest()
End Sub

Sub ObjectAttributesCaseOrder()
    Dim r
    On Error Resume Next
    r = svc.GetObjectAttributes(1001, "", False, True, False, False, False, "US", "", ws, "", Array(2, "1"), "DesignPressure")
    If Not Ran("GetObjectAttributes with cases") Then Exit Sub
    On Error GoTo 0
    CheckHas "GetObjectAttributes case order", r, Q("<Value Case='Normal operation' CaseId='2'>181.298</Value><Value Case='Design' CaseId='1'>232.061</Value>")
    CheckHas "GetObjectAttributes association", r, Q("<Association Name='DischargesTo' OID='2001'/>")
    CheckHas "GetObjectAttributes request case list", LastRequest(), "<CaseOrder><CaseId>2</CaseId><CaseId>1</CaseId></CaseOrder></Attributes>"
    Check "GetObjectAttributes request without AllCases", InStr(LastRequest(), "AllCases") = 0, LastRequest()
End Sub

Sub ObjectAttributesSet()
    On Error Resume Next
    svc.SetObjectAttributes "<Attributes OID=""1001""><Attribute Name=""Description"" Value=""Feed pump A""/></Attributes>", ws
    If Not Ran("SetObjectAttributes") Then Exit Sub
    On Error GoTo 0
    CheckEqual "SetObjectAttributes request", "<Attributes OID=""1001""><Attribute Name=""Description"" Value=""Feed pump A""/></Attributes>", LastRequest()
    CheckHas "SetObjectAttributes changed the project", ws.QueryProject("Objects/Object[@OID='1001']/Attribute[@Name='Description']"), "Feed pump A"
End Sub

Sub AttributeProperties()
    Dim r
    On Error Resume Next
    r = svc.GetAttributeProperties(ws, 1001, "Material", "", 0, "")
    If Not Ran("GetAttributeProperties") Then Exit Sub
    On Error GoTo 0
    CheckHas "GetAttributeProperties answer", r, "<Option>Stainless steel 316</Option>"
    CheckEqual "GetAttributeProperties request, class view omitted", _
        Q("<GetAttributeProperties OID='1001' Name='Material' CaseName='' UnitSetName='' Index='0' ClassView=''/>"), LastRequest()
    r = svc.GetAttributeProperties(ws, 1001, "DesignPressure", "Design", 0, "US", 3)
    CheckHas "GetAttributeProperties with a number class view", LastRequest(), Q("ClassView='3'/>")
    CheckHas "GetAttributeProperties value in US units", r, Q("Unit='psi' Value='232.061'")
End Sub

Sub AttributeEdits()
    On Error Resume Next
    svc.AssertAttribute ws, "<AssertAttribute OID=""1001"" Name=""Nozzles"" Value=""N3"" Class=""DrainNozzle""/>"
    If Ran("AssertAttribute") Then
        CheckEqual "AssertAttribute call", "TQDBExplorerSvcs.Main AssertAttribute", LastCall()
        CheckHas "AssertAttribute appended", ws.QueryProject("Objects/Object[@OID='1001']/Attribute[@Name='Nozzles']"), ">N3</Item>"
    End If
    svc.ChangeAttributeClass ws, "<ChangeAttributeClass OID=""1001"" Name=""Nozzles"" Index=""0"" Class=""InletNozzle""/>"
    If Ran("ChangeAttributeClass") Then
        CheckHas "ChangeAttributeClass changed", ws.QueryProject("Objects/Object[@OID='1001']/Attribute[@Name='Nozzles']/Item[1]"), "InletNozzle"
    End If
    svc.RemoveAttribute ws, "<RemoveAttribute OID=""1001"" Name=""Nozzles"" Index=""1""/>"
    If Ran("RemoveAttribute") Then
        Check "RemoveAttribute removed N2", InStr(ws.QueryProject("Objects/Object[@OID='1001']/Attribute[@Name='Nozzles']"), ">N2<") = 0, "N2 still there"
    End If
End Sub

Sub WorkspaceQuestions()
    Dim r
    On Error Resume Next
    r = svc.DoSubProjectsExist(ws)
    If Ran("DoSubProjectsExist") Then
        CheckEqual "DoSubProjectsExist (property get)", True, r
        CheckEqual "DoSubProjectsExist call", "TQDBExplorerSvcs.Main DoSubProjectsExist", LastCall()
    End If
    r = svc.GetModifyViewAttrPriviledge(ws)
    If Ran("GetModifyViewAttrPriviledge") Then CheckEqual "GetModifyViewAttrPriviledge", True, r
End Sub

Sub StateLists()
    Dim names, expected, i, r
    names = Array("GetUnreleasedData", "GetUnretrievedData", "GetObjectHierarchy", "GetDocumentHierarchy", "GetUnfiledObjects")
    expected = Array(Q("<Object OID='1002' Class='Vessel' Name='V-100'/>"), Q("<Object OID='1003' Class='Compressor'"), _
        Q("<Folder OID='121' Class='UnitFolder' Name='Train A'>"), Q("<Document OID='3001' Class='PID'"), Q("<Object OID='1005'"))
    On Error Resume Next
    For i = 0 To UBound(names)
        Select Case i
            Case 0: r = svc.GetUnreleasedData(ws)
            Case 1: r = svc.GetUnretrievedData(ws)
            Case 2: r = svc.GetObjectHierarchy(ws)
            Case 3: r = svc.GetDocumentHierarchy(ws)
            Case 4: r = svc.GetUnfiledObjects(ws)
        End Select
        If Ran(names(i)) Then
            CheckHas names(i) & " answer", r, expected(i)
            CheckEqual names(i) & " call", "TQDBExplorerSvcs.Main " & names(i), LastCall()
            CheckEqual names(i) & " sends no request", "", LastRequest()
        End If
    Next
    r = svc.GetPreRetrieveData(ws, 120)
    If Ran("GetPreRetrieveData") Then
        CheckHas "GetPreRetrieveData answer", r, Q("<Object OID='1004'")
        CheckEqual "GetPreRetrieveData request", Q("<GetPreRetrieveData OID='120'  />"), LastRequest()
    End If
End Sub

Sub FolderQueries()
    Dim r
    On Error Resume Next
    r = svc.GetSubFolders(ws, 100, 1)
    If Ran("GetSubFolders") Then
        CheckHas "GetSubFolders answer", r, Q("<Folder OID='120' Class='AreaFolder' Name='Area 200 - Compression' HasSubFolders='True'/>")
        CheckEqual "GetSubFolders request", Q("<GetSubFolders FolderOID='100' Depth='1'/>"), LastRequest()
    End If
    r = svc.GetFolderContents(ws, 110, "<DataRequest><Attribute Name=""Tag""/></DataRequest>", "Pump")
    If Ran("GetFolderContents") Then
        CheckHas "GetFolderContents answer", r, Q("<Object OID='1001' Class='Pump' Name='P-101A'><Attribute Name='Tag' Value='P-101A'/></Object>")
        Check "GetFolderContents filter", InStr(r, "V-100") = 0, r
        CheckEqual "GetFolderContents request", Q("<GetFolderContents FolderOID='110' Filter='Pump'><DataRequest><Attribute Name='Tag'/></DataRequest></GetFolderContents>"), LastRequest()
    End If
    r = svc.GetPipeContents(ws, 110, "", 2001)
    If Ran("GetPipeContents") Then
        CheckHas "GetPipeContents answer", r, Q("<Object OID='2101' Class='Valve' Name='XV-2101'/>")
        CheckEqual "GetPipeContents request", Q("<GetFolderContents FolderOID='110' Pipe='2001'></GetFolderContents>"), LastRequest()
    End If
    r = svc.CanDeleteFolder(ws, 121)
    If Ran("CanDeleteFolder") Then
        CheckHas "CanDeleteFolder answer", r, Q("Result='True'")
        CheckEqual "CanDeleteFolder request", Q("<CanDeleteFolder FolderID='121'/>"), LastRequest()
    End If
    r = svc.GetDocumentFolderContentDeep(ws, 150)
    If Ran("GetDocumentFolderContentDeep") Then
        CheckHas "GetDocumentFolderContentDeep answer", r, Q("<Document OID='55' Class='Datasheet' Name='DS-P-101A' FolderOID='152'/>")
        CheckEqual "GetDocumentFolderContentDeep request", Q("<GetDocumentFolderContentDeep OID='150'/>"), LastRequest()
    End If
    r = svc.GetFolderInfoForPbs(ws, 100)
    If Ran("GetFolderInfoForPbs") Then
        CheckHas "GetFolderInfoForPbs answer", r, Q("<SubItem Class='AreaFolder' TemplateOid='8001'")
        CheckEqual "GetFolderInfoForPbs request", Q("<GetFolderInfoForPbs OID='100'/>"), LastRequest()
    End If
    r = svc.LocateGraphicObject(ws, 512)
    If Ran("LocateGraphicObject") Then
        CheckHas "LocateGraphicObject answer", r, Q("<Diagram OID='3002' Class='PFD'")
        CheckEqual "LocateGraphicObject call", "TQDBPFDSvcs.Main DwgManagement::ListDiagramsForObject", LastCall()
        CheckEqual "LocateGraphicObject request", Q("<Object ServerReference='512' />"), LastRequest()
    End If
End Sub

Sub FolderEdits()
    Dim oid, r
    On Error Resume Next
    oid = svc.CreateFolder("AreaFolder", "Area 300 - Export & Metering", 100, ws)
    If Not Ran("CreateFolder") Then Exit Sub
    CheckEqual "CreateFolder request", Q("<CreateFolder Class='AreaFolder' DisplayName='Area 300 - Export &amp; Metering' ParentOID='100'/>"), LastRequest()
    CheckHas "CreateFolder created it", ws.QueryProject("//Folder[@OID='" & oid & "']"), "Area 300 - Export &amp; Metering"
    svc.AddFolderContent ws, oid, Array(1005, "1002", 1004.0)
    If Ran("AddFolderContent") Then
        CheckEqual "AddFolderContent request", "<AddFolderContent FolderID=""" & oid & """><ObjectID>1005</ObjectID><ObjectID>1002</ObjectID><ObjectID>1004</ObjectID></AddFolderContent>", LastRequest()
        CheckHas "AddFolderContent filed the objects", ws.QueryProject("//Folder[@OID='" & oid & "']"), "1002"
        Dim before
        before = ws.ProjectXml
        svc.AddFolderContent ws, oid, Array(1001, 4242)
        CheckEqual "AddFolderContent with an unknown object fails", TQSI_E_NOTFOUND, Err.Number
        CheckHas "AddFolderContent failure names the object", Err.Description, "There is no object 4242"
        CheckEqual "AddFolderContent failure leaves the project", before, ws.ProjectXml
        Err.Clear
    End If
    svc.RemoveFolderContent ws, oid, Array(1002)
    If Ran("RemoveFolderContent") Then
        Check "RemoveFolderContent unfiled 1002", InStr(ws.QueryProject("//Folder[@OID='" & oid & "']"), "1002") = 0, ws.QueryProject("//Folder[@OID='" & oid & "']")
    End If
    svc.PasteFolderContents "<Paste TargetFolderID=""" & oid & """ PasteType=""2""><ObjectID>1001</ObjectID></Paste>", ws
    If Ran("PasteFolderContents") Then
        CheckEqual "PasteFolderContents call", "TQDBExplorerSvcs.Main PasteFolderContents", LastCall()
        CheckHas "PasteFolderContents linked 1001", ws.QueryProject("//Folder[@OID='" & oid & "']"), "1001"
    End If
    r = svc.CreatePbsV2Container(ws, "8002", "Metering skid", CStr(oid))
    If Ran("CreatePbsV2Container") Then
        CheckHas "CreatePbsV2Container request", LastRequest(), "templateOid=""8002"" DisplayName=""Metering skid"" ParentOID=""" & oid & """"
        CheckHas "CreatePbsV2Container created it", ws.QueryProject("//Folder[@OID='" & r & "']"), "Metering skid"
    End If
    svc.DeleteFolder ws, oid
    If Ran("DeleteFolder") Then
        CheckEqual "DeleteFolder request", "<DeleteFolder FolderID=""" & oid & """/>", LastRequest()
        CheckEqual "DeleteFolder removed it", "", ws.QueryProject("//Folder[@OID='" & oid & "']")
    End If
End Sub

Sub Enumerations()
    Dim r
    On Error Resume Next
    r = svc.GetOpenEnumerations(ws, False)
    If Ran("GetOpenEnumerations") Then
        CheckHas "GetOpenEnumerations all", r, "Name=""Service"""
        CheckEqual "GetOpenEnumerations all call", "TQDBExplorerSvcs.Main GetAllOpenEnumerations", LastCall()
        r = svc.GetOpenEnumerations(ws, True)
        CheckEqual "GetOpenEnumerations component call", "TQDBExplorerSvcs.Main GetComponentOpenEnumerations", LastCall()
        Check "GetOpenEnumerations component only", InStr(r, "Service") = 0, r
    End If
    r = svc.AddOpenEnumerationOption(ws, "Material", "Titanium <Gr 2>")
    If Ran("AddOpenEnumerationOption") Then
        CheckHas "AddOpenEnumerationOption answer", r, "<Option>Titanium &lt;Gr 2&gt;</Option>"
        CheckEqual "AddOpenEnumerationOption request", Q("<AddOpenEnumerationOption EnumerationName='Material' NewOption='Titanium &lt;Gr 2&gt;'/>"), LastRequest()
    End If
    r = svc.ModifyOpenEnumerationOption(ws, "Material", "Duplex", "Super duplex")
    If Ran("ModifyOpenEnumerationOption") Then
        CheckHas "ModifyOpenEnumerationOption answer", r, Q("Action='Replaced' ObjectsUpdated='1'")
        CheckEqual "ModifyOpenEnumerationOption request", Q("<ModifyOpenEnumerationOption EnumerationName='Material' OptionToReplace='Duplex' ReplacementOption='Super duplex'/>"), LastRequest()
    End If
    r = svc.QueryEnumerationOptionUsage(ws, "Material", "Carbon steel")
    If Ran("QueryEnumerationOptionUsage") Then
        CheckHas "QueryEnumerationOptionUsage answer", r, Q("Count='2'")
        CheckEqual "QueryEnumerationOptionUsage request", Q("<QueryEnumerationOptionUsage EnumerationName='Material' Option='Carbon steel'/>"), LastRequest()
    End If
End Sub

Sub DatasheetLists()
    Dim r
    On Error Resume Next
    r = svc.ListObjectDatasheets(ws, 1001)
    If Ran("ListObjectDatasheets") Then
        CheckHas "ListObjectDatasheets answer", r, Q("<Datasheet Status='2' DocumentId='55'")
        CheckEqual "ListObjectDatasheets call", "TQDBDatasheetSvcs.Main ListDatasheetsByObject", LastCall()
        CheckEqual "ListObjectDatasheets request", Q("<XMLMessage TargetId='App' Status=''><ListDatasheetsByObject><ObjectId>1001</ObjectId></ListDatasheetsByObject></XMLMessage>"), LastRequest()
    End If
    r = svc.ListDatasheetTemplates(ws)
    If Ran("ListDatasheetTemplates") Then
        CheckHas "ListDatasheetTemplates answer", r, Q("<Template TemplateId='DS-PUMP'")
        CheckEqual "ListDatasheetTemplates call", "TQDBDatasheetSvcs.Main ListTemplates", LastCall()
    End If
    r = svc.GetFilters(ws, False)
    If Ran("GetFilters") Then
        CheckHas "GetFilters answer", r, Q("<Filter Id='1' Name='All datasheets'/>")
        CheckEqual "GetFilters request", Q("<XMLMessage TargetId='1' Status='2'><ListDatasheetFilters PageId='-1' FieldId='-1'/></XMLMessage>"), LastRequest()
        r = svc.GetFilters(ws, True)
        CheckEqual "GetFilters new workspace call", "TQDBDatasheetSvcs.Main GetConfigurations", LastCall()
        CheckHas "GetFilters configurations", r, "Standard datasheet set"
    End If
End Sub

Sub FailuresAsAClientSeesThem()
    Dim r
    On Error Resume Next
    r = svc.GetUnitSets(svc)
    CheckEqual "failure Err.Number", E_NOINTERFACE, Err.Number
    CheckEqual "failure Err.Source", "TQCExplorerServices::GetUnitSets", Err.Source
    CheckHas "failure Err.Description", Err.Description, "<TQError Desc="
    CheckHas "failure Err.Description HR", Err.Description, "HR=""E_NOINTERFACE"""
    Err.Clear
    r = svc.GetSubFolders(ws, 999, 1)
    CheckEqual "service failure Err.Number", TQSI_E_NOTFOUND, Err.Number
    CheckEqual "service failure Err.Source", "TQCExplorerServices::GetSubFolders", Err.Source
    CheckHas "service failure carries the service's description", Err.Description, "There is no folder 999"
    CheckHas "service failure names the service", Err.Description, "Src=""TQDBExplorerSvcs.Main"""
    Err.Clear
End Sub

' The dialog plan and the records of the dialog components as a script
' sets and reads them; the members that show the dialogs are for C++ clients.
Sub DialogPlanFromAScript()
    ws.SetDialogPlan "Datasheets=0; AsBuilt=yes; Case=Design"
    CheckEqual "DialogPlan", "Datasheets=0; AsBuilt=yes; Case=Design", ws.DialogPlan
    On Error Resume Next
    ws.SetDialogPlan "Datasheets=first"
    CheckEqual "bad plan Err.Number", TQSI_E_BADPLAN, Err.Number
    CheckEqual "bad plan Err.Source", "TQStandIns.Workspace", Err.Source
    CheckHas "bad plan Err.Description", Err.Description, "names a row that is not a number"
    Err.Clear
    On Error GoTo 0
    CheckEqual "a bad plan keeps the plan", "Datasheets=0; AsBuilt=yes; Case=Design", ws.DialogPlan
    CheckEqual "no dialog shown yet", "", ws.DialogLog
    CheckEqual "no document handed on yet", 0, ws.HandledDocumentCount
    CheckEqual "HandledDocuments", "", ws.HandledDocuments
    ws.SetDialogPlan ""
    CheckEqual "an empty plan clears it", "", ws.DialogPlan
End Sub

UnitSets
UnitOptions
AttributeToUnits
ObjectProperties
NoOpProperties
ObjectAttributesAllCases
ObjectAttributesCaseOrder
ObjectAttributesSet
AttributeProperties
AttributeEdits
WorkspaceQuestions
StateLists
FolderQueries
FolderEdits
Enumerations
DatasheetLists
FailuresAsAClientSeesThem
DialogPlanFromAScript

WScript.Echo checked & " checks passed, " & failures & " failed"
If failures > 0 Then WScript.Quit 1
WScript.Echo "END OK"
