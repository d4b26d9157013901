// The full component text of the back-half tests: every block, statement and value form.
#pragma once

// Holds one MIF component whose compiled form is checked value by value, so a change here needs
// the matching change in the expectations. The raw literal passes escapes such as \x01 on to the
// MIF compiler unprocessed. Several oddities are deliberate inputs: attribute ids stand out of
// order, 017 is octal for 15, and path "Drv" is split over two blocks with a group between them
// that already uses it. Two tables share the class of "Port template", and their rows leave cells
// empty to bring out defaults. The empty dates in groups 7 and 1 are expected to read back
// differently.
inline constexpr const char kFullMif[] = R"(// Every block and value form of the compiler, in one component.
Start Component
  Name = "Full Test Component"
  Description = "A component that uses every statement"
  Pragma = "SNMP:1.3.6.1.4.1.99"

  Start Path
    Name = "Drv"
    Win32 = "drv32.dll"
  End Path

  Start Enum
    Name = "Colours"
    Type = Integer
    1 = "Red"
    2 = "Green"
    -3 = "Minus"
  End Enum

  Start Group
    Name = "Second"
    Class = "Vendor|Second|1.0"
    Id = 7
    Description = "group seven"
    Start Attribute
      Name = "Big Counter"
      Id = 3
      Access = Read-write
      Storage = Common
      Type = Counter64
      Value = 0x123456789A
    End Attribute
    Start Attribute
      Id = 1
      Name = "Negative"
      Type = Integer
      Value = -5
    End Attribute
    Start Attribute
      Id = 2
      Name = "Negative64"
      Type = Int64
      Value = -1
    End Attribute
    Start Attribute
      Id = 4
      Name = "Counter"
      Type = Counter
      Value = 017
    End Attribute
    Start Attribute
      Id = 5
      Name = "Gauge"
      Type = Gauge
      Value = 4294967295
    End Attribute
    Start Attribute
      Id = 6
      Name = "Colour"
      Type = "Colours"
      Value = "Minus"
    End Attribute
    Start Attribute
      Id = 7
      Name = "Shade"
      Type = "Colours"
      Value = "Green"
    End Attribute
    Start Attribute
      Id = 8
      Name = "Inline"
      Type = Start Enum
        0 = "Off"
        1 = "On"
      End Enum
      Value = "On"
    End Attribute
    Start Attribute
      Id = 9
      Name = "Octets"
      Type = Octetstring(6)
      Value = "\x01\x02z"
    End Attribute
    Start Attribute
      Id = 10
      Name = "Given date"
      Type = Date
      Value = "19991231235959.000000-300"
    End Attribute
    Start Attribute
      Id = 11
      Name = "Empty date"
      Type = Date
      Value = ""
    End Attribute
    Start Attribute
      Id = 12
      Name = "Unsupported"
      Type = Integer
      Value = Unsupported
    End Attribute
    Start Attribute
      Id = 13
      Name = "Unknown"
      Type = Integer
      Value = Unknown
    End Attribute
    Start Attribute
      Id = 14
      Name = "From driver"
      Type = String(32)
      Value = *"Drv"
    End Attribute
    Start Attribute
      Id = 15
      Name = "Write only"
      Access = Write-only
      Type = Integer
    End Attribute
    Start Attribute
      Id = 16
      Name = "Late access"
      Type = Gauge
      Value = 3
      Access = Read-write
    End Attribute
    Start Attribute
      Id = 17
      Name = "Empty string"
      Type = String(0)
      Value = ""
    End Attribute
  End Group

  Start Path
    Name = "Drv"
    Dos = "drv.exe"
    Unix = Direct-interface
  End Path

  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    Id = 1
    Pragma = "group pragma"
    Start Attribute
      Id = 1
      Name = "Manufacturer"
      Type = Displaystring
      Value = "Acme"
    End Attribute
    Start Attribute
      Id = 5
      Name = "Installation"
      Type = Date
      Value = ""
    End Attribute
  End Group

  Start Group
    Name = "Port template"
    Class = "Vendor|Port|1.0"
    Key = 1
    Start Attribute
      Id = 1
      Name = "Index"
      Type = Integer
      Value = 0
    End Attribute
    Start Attribute
      Id = 2
      Name = "Label"
      Type = String(16)
      Value = "none"
    End Attribute
    Start Attribute
      Id = 3
      Name = "Speed"
      Type = Integer64
      Value = 100
    End Attribute
    Start Attribute
      Id = 4
      Name = "State"
      Type = Start Enum
        0 = "Down"
        1 = "Up"
      End Enum
      Value = "Up"
    End Attribute
    Start Attribute
      Id = 5
      Name = "Spare"
      Type = Integer
      Value = Unsupported
    End Attribute
  End Group

  Start Table
    Name = "Ports A"
    Class = "Vendor|Port|1.0"
    Id = 5
    {1, "eth0", 1000, "Up", }
    {2, , -5, "Down",}
  End Table

  Start Table
    Id = 4
    Class = "Vendor|Port|1.0"
    Name = "Ports B"
    {, "lo", 0x7FFFFFFFFFFFFFFF, "Up", }
  End Table

  Start Group
    Name = "Driver template"
    Class = "Vendor|Driven|1.0"
    Key = 1
    Start Attribute
      Id = 1
      Name = "Slot"
      Type = Integer
      Value = *"Drv"
    End Attribute
    Start Attribute
      Id = 2
      Name = "Speed"
      Type = Integer
      Value = *"Drv"
    End Attribute
  End Group

  Start Table
    Name = "Driven"
    Class = "Vendor|Driven|1.0"
    Id = 6
    {, *"Drv"}
  End Table
End Component
)";
